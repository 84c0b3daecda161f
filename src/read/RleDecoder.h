// The RLE8 and RLE4 decoders, one file row per call. The stream is read strictly in order with
// no look-ahead and no seek, each read taking only bytes of the code in hand: the file position
// carries it from row to row and from call to call, and `rleLine`, `rleCarryX` and the cursor
// `rleX` are its only memory. The codes' grammar is one state machine; the painters of
// RlePainters.h are its fast paths over codes the read-ahead holds.
#pragma once

#include "base/ModuleGlobals.h"
#include "format/BmpInfo.h"
#include "read/RlePainters.h"

// rleLine once the stream has ended, by its end-of-bitmap code or by a read that failed. No
// file row reaches it (heights are at most 32767), so no code is taken again.
const int16_t rleStreamEnded = 0x7FFF;

// One byte per pixel.
void decodeRle8Row(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row);
// Four bits per pixel, each stored by the 4-bit rule (nibbleFactor).
void decodeRle4Row(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row);

// Tests: the painter of every row that follows, alone (rlePaintNone: none, the codes one by
// one), or rlePaintByCodes, the default, for each row's own choice. A painter this processor
// lacks, or one for the other depth, leaves the codes to be taken one by one.
void nameRlePainter(RlePainterKind kind);
