// Codes of the RLE8 and RLE4 streams. A first byte of 1 to 255 is an encoded run of that many
// pixels; a first byte of 0 is an escape whose second byte says which, and a second byte of 3
// or more is an absolute run of that many pixels.
#pragma once

#include <cstdint>

const uint8_t rleEscape = 0;
const uint8_t rleEndOfLine = 0;    // to column 0 of the next row
const uint8_t rleEndOfBitmap = 1;  // the stream ends
const uint8_t rleDelta = 2;        // followed by dx and dy, unsigned bytes
const uint8_t rleShortestAbsolute = 3;
const int32_t rleLongestCount = 255;  // of a run, an absolute run or a delta's move
const int32_t rleCodeBytes = 2;       // a run, or an escape and its second byte

// Bytes that an absolute run of `count` pixels takes after its escape: its data (RLE4: two
// pixels a byte) and the pad that keeps every code even.
constexpr int32_t rleAbsoluteRunBytes(bool nibbles, int32_t count) {
    return (nibbles ? (count + 1) / 2 : count) + (nibbles ? (count + 1) / 2 : count) % 2;
}
