// Loads a file's palette into the host's three colour tables.
#pragma once

#include "base/ModuleGlobals.h"
#include "format/BmpInfo.h"

// The entries readPalette reads: the count the header gives, capped at what the host's tables
// hold. Files deeper than 8 bits have none, whatever a record says.
uint32_t paletteEntriesRead(const BmpInfo* info);

// Reads the entries from `paletteOffset` (at most 256: the tables hold no more) and fills the
// rest of the tables with one grey. Returns the outcome and leaves it in `result`.
int16_t readPalette(ModuleGlobals* globals);

// 1-bit files: puts the lighter of the two entries first, and records in `invertBits` that the
// row bits must then be complemented so that each pixel keeps its colour.
void orderBitmapPalette(ModuleGlobals* globals);
