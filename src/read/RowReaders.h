// The row readers of the formats the module reads, one per pair of depth and compression. The
// same table decides which files are readable at all.
#pragma once

#include "base/ModuleGlobals.h"
#include "format/BmpInfo.h"

// Decodes the next file row into one stripe row of `lineBytes` bytes; a short read leaves
// errRead in `result`.
typedef void (*RowReader)(ModuleGlobals* globals, const BmpInfo* info, uint8_t* row);

// The reader of that depth and compression, or null when the module does not read the pair.
RowReader rowReaderFor(uint16_t depth, uint32_t compression);
