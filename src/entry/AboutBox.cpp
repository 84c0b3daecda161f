#include "entry/AboutBox.h"

#include "base/ModuleStatics.h"
#include "base/Phases.h"

namespace {

// The box has no button of its own: the host library's procedure ends it. A missing template
// makes DialogBoxParamA fail, which is not reported.
void openAboutBox(const HostPlatform* platform) {
    DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(aboutTemplateId), platform->ownerWindow, AboutDlgProc, 0);
}

}  // namespace

void showAbout(const AboutParamBlock* block) {
    openAboutBox(block->platform);
}

void showAbout(ModuleGlobals* globals) {
    openAboutBox(globals->params->platform);
}

void aboutPhase(ModuleGlobals* globals) {
    showAbout(globals);
}
