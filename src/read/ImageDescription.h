// Tells the host what the file holds: mode, size, planes, resolution and the stripe's rows.
#pragma once

#include "base/ModuleGlobals.h"
#include "format/BmpInfo.h"

// Fills the host's description of the image from the record and `lineBytes`; 1-bit palettes
// are put light-first. errBadParameters in `result` when the host does not accept the mode;
// the description is made either way.
void describeFileToHost(ModuleGlobals* globals, const BmpInfo* info);

// The host's 16.16 dots per inch: from pixels per metre, or the host's own value when the
// file gives none, moved to the nearest multiple of 8192 (an eighth of a dot per inch).
int32_t hostResolution(int32_t pixelsPerMetre, int32_t hostValue);
