// The parts the two run-length encoders share: where the codes go, the moves that bring the
// stream to a row, and the coding of a stretch into runs. A unit is one pixel in RLE8 and one
// pair of pixels (a packed byte) in RLE4.
#pragma once

#include "entry/ModuleGlobals.h"

// Where the codes of one row go: counted always, written to the file in writing mode.
struct RleOutput {
    ModuleGlobals* globals;
    bool writing;
    uint16_t count;
};
// A two-byte code: an encoded run, end of line or end of bitmap.
void emitCode(RleOutput* out, uint8_t first, uint8_t second);
// A delta of dx columns and dy rows.
void emitDelta(RleOutput* out, uint8_t dx, uint8_t dy);
// An absolute run of 3 to 255 units: escape, pixel count, the data in one write, and a zero pad
// when the data has an odd number of bytes.
void emitAbsolute(RleOutput* out, const uint8_t* data, int32_t units, int32_t pixelsPerUnit);

// Bounds of a row's codable pixels: `first` the first non-zero pixel, `end` the column after
// the last one. False when every pixel is 0.
struct RleStretch {
    int32_t first;
    int32_t end;
};
bool findStretch(const uint8_t* row, int32_t width, RleStretch* stretch);

// Produces the ends of line and deltas from where the stream stands to the row `fileRow`,
// whose first non-zero pixel is at `first`; afterwards `rleY` is that row and `rleX` and
// `rleEndX` the column at which coding starts (at most `first`).
void moveStreamToRow(RleOutput* out, int32_t first);

// Codes `units` units of `data` as encoded and absolute runs, `pixelsPerUnit` pixels each,
// advancing `rleX` by the pixels coded.
void encodeRuns(RleOutput* out, const uint8_t* data, int32_t units, int32_t pixelsPerUnit);
