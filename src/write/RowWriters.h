// Writing one stripe row as the file holds it: raw, packed 4-bit, or run-length coded.
#pragma once

#include "base/ModuleGlobals.h"

// Writes the row at the depth and compression of the document's record. A failed write leaves
// errWrite in `result`.
void writeImageRow(ModuleGlobals* globals, uint8_t* row);
