// The RLE8 and RLE4 decoders, one file row per call. The stream is read strictly in order with
// no look-ahead and no seek, each read taking only bytes of the code in hand: the file position
// carries it from row to row and from call to call, and `rleLine`, `rleCarryX` and the cursor
// `rleX` are its only memory.
#pragma once

#include "entry/ModuleGlobals.h"
#include "format/BmpInfo.h"

// rleLine once the stream has ended, by its end-of-bitmap code or by a read that failed. No
// file row reaches it (heights are at most 32767), so no code is taken again.
const int16_t rleStreamEnded = 0x7FFF;

// One byte per pixel.
void decodeRle8Row(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row);
// Four bits per pixel, each stored by the 4-bit rule (nibbleFactor).
void decodeRle4Row(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row);
