// The layout of the file to be written: from the host's image and the choices held in the
// document's BmpInfo, the depth, compression, offsets, palette count and row sizes.
#pragma once

#include <cstdint>

#include "base/ModuleGlobals.h"

// Fills the header fields of BmpInfo, `paletteOffset`, `bitsOffset` and `fileSize`, and in the
// globals `colorCount`, `blackIndex`, `whiteIndex`, `diskRowBytes` and `lineBytes`. An image
// mode outside the four sets `result` to errBadParameters and changes nothing; otherwise
// `result` is left alone. The record must exist.
void computeSaveLayout(ModuleGlobals* globals);

// The longest file a layout can give, with its fill to a multiple of 4, in 64 bits: every raw
// row has the disk row size, a coded row's codes are counted in 16 bits, and a code stream
// ends with the end-of-bitmap code.
int64_t longestFileBytes(uint32_t bitsOffset, int32_t height, int32_t diskRowBytes, bool coded);
