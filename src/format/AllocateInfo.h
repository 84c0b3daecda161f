#pragma once

#include "base/ModuleGlobals.h"

// Makes sure the block's `keptInfo` holds a BmpInfo record, created zeroed through the host's
// newHandle; returns the code that `result` holds afterwards.
int16_t allocateInfo(ModuleGlobals* globals);
