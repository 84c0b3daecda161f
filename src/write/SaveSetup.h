// The first steps of EstimateStart and WriteStart.
#pragma once

#include "base/ModuleGlobals.h"
#include "format/BmpInfo.h"

// Makes sure the document's record exists (a host may start a save without the options
// family), computes the save layout, and refuses an image the stripe cannot hold (no columns,
// or a negative height) and one whose file would reach 2^31 bytes, all with errBadParameters.
// False, with the code in `result`, when the phase must stop; nothing has been written or
// allocated then.
bool setUpSave(ModuleGlobals* globals);

// The document's record, or null when none could be made.
BmpInfo* savedInfo(const ModuleGlobals* globals);
