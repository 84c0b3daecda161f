// The palette entries an indexed image uses, for the layout of its file.
#pragma once

#include "base/ModuleGlobals.h"

// Palette entries in use in an indexed image: trailing entries that repeat the black or white
// of entry 255 are left out, the first black and first white entries are kept. Sets
// `colorCount` and, when any entry is in use, `blackIndex` and `whiteIndex`.
void analysePalette(ModuleGlobals* globals);
