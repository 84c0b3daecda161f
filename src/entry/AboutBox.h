#pragma once

#include "base/ModuleGlobals.h"

// Dialog template of the about box.
const int aboutTemplateId = 16000;

// Shows the about box, owned by the host's window; returns when the user closes it.
void showAbout(const AboutParamBlock* block);
void showAbout(ModuleGlobals* globals);
