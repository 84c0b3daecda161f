#pragma once

#include "base/ModuleGlobals.h"

// Routes one call to its phase handler and hands the handler's result to the host's cell.
void dispatchPhase(int16_t selector, FormatParamBlock* block, ModuleGlobals* globals, int16_t* hostResult);
