// The run-length encoders: one stripe row (one byte per pixel) in, the codes of that row out.
// Counting mode (write false) produces nothing and only counts; writing mode writes the codes
// to the file. Both code the same runs on the stream state kept in the globals (`fileRow`,
// `rleY`, `rleX`, `rleEndX`), so a counting pass predicts a writing pass byte for byte;
// counting decides most runs from masks of equal neighbours where writing takes a step a run.
#pragma once

#include "base/ModuleGlobals.h"

// Returns the bytes of all codes for the row, the moves to reach it included. A failed write
// leaves errWrite in `result`; `result` is never looked at.
uint16_t encodeRle8Row(ModuleGlobals* globals, const uint8_t* row, uint32_t width, bool write);
// The same for RLE4, coding the low four bits of each pixel. Packs the row in place (counting,
// only its last pairs), so the row no longer holds the image's pixels afterwards.
uint16_t encodeRle4Row(ModuleGlobals* globals, uint8_t* row, uint32_t width, bool write);
