// Unpacking 4-bit pixels, two a byte as the file holds them, into one byte each as the module
// hands them to the host: the way from the file to the host, shared by the reader of
// uncompressed rows and the RLE4 decoder (write/PackNibbles.h goes the other way).
#pragma once

#include <cstdint>

#include "format/BmpInfo.h"

// Value stored for a 4-bit pixel v: v, or v × 17 (0 to 255 evenly) when the file counts no
// palette entries.
uint8_t nibbleFactor(const BmpInfo* info);

// `count` pixels of packed 4-bit data, two a byte with the high half first, one byte each,
// stored by that rule.
void unpackNibbles(uint8_t* row, const uint8_t* packed, int32_t count, uint8_t factor);
