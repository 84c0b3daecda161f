// The layout of the file to be written: from the host's image and the choices held in the
// document's BmpInfo, the depth, compression, offsets, palette count and row sizes.
#pragma once

#include "entry/ModuleGlobals.h"

// Fills the header fields of BmpInfo, `paletteOffset`, `bitsOffset` and `fileSize`, and in the
// globals `colorCount`, `blackIndex`, `whiteIndex`, `diskRowBytes` and `lineBytes`. An image
// mode outside the four sets `result` to errBadParameters and changes nothing; otherwise
// `result` is left alone. The record must exist.
void computeLayout(ModuleGlobals* globals);
