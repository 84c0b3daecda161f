// The counting pass of the RLE encoders without a step per run: the bytes of a row's codes
// from masks of equal neighbours, a register's width of units at a time.
#pragma once

#include <cstdint>

// Counts the codes of units 0 to *stop - 1 of `data` as the write codes them, with at most
// `longest` units a run, and returns their bytes; the write's steps count the rest, from
// *stop, a unit at which one of its steps starts. The units are the bytes of `data`, or with
// `pixelPairs` its pairs of bytes (RLE4 pixels, one a byte) compared in their low four bits.
// `units` are whole units in the data. Counts nothing (*stop is 0) where the processor has no
// SSE2 or the units are too few for a block.
int32_t countByMasks(const uint8_t* data, int32_t units, bool pixelPairs, int32_t longest, int32_t* stop);
