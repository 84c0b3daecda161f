// The dialog step of OptionsStart.
#pragma once

#include "base/ModuleGlobals.h"

// Shows no dialog, sets the fixed choices (Windows, 24 bits, no compression) inside a
// registration with the 3D-controls library where the system needs it.
void optionsDialogStep(ModuleGlobals* globals);
