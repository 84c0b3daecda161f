// The phases too small for a file of their own: the four prepare phases and the two empty
// options phases. None of them changes `result`.
#include "base/Phases.h"

void readPrepare(ModuleGlobals* globals) {
    globals->params->bufferBudget = 0;
}

void optionsPrepare(ModuleGlobals* globals) {
    globals->params->bufferBudget = 0;
}

void estimatePrepare(ModuleGlobals* globals) {
    globals->params->bufferBudget = 0;
    globals->params->pixels = nullptr;
}

void writePrepare(ModuleGlobals* globals) {
    globals->params->bufferBudget = 0;
    globals->params->pixels = nullptr;
}

void optionsContinue(ModuleGlobals*) {}

void optionsFinish(ModuleGlobals*) {}
