// Every reason the module refuses to open a file (errCannotRead), in the order it tests them,
// each a test of the document's record as the header probe has filled it by then. The probe
// and checkReadableInfo test through this table alone, so a host that keeps the record of a
// refused file learns which test the file failed from the module's own tests.
#pragma once

#include <cstdint>

#include "format/BmpInfo.h"

enum ReadRefusal : uint8_t {
    readable,
    refusedShortFile,          // fileSize too short for the file header and biSize
    refusedSignature,          // the file does not begin with "BM"
    refusedBitsPastEnd,        // bitsOffset past fileSize
    refusedHeaderSize,         // biSize neither 12 (OS/2) nor at least 40 (Windows)
    refusedHeaderPastEnd,      // the image header runs past fileSize
    refusedDepth,              // biBitCount not read at all
    refusedCompression,        // biCompression not read at biBitCount
    refusedWidth,              // biWidth outside 1 to largestReadSide
    refusedHeight,             // biHeight outside -largestReadSide to largestReadSide
    refusedTopDownCompressed,  // a negative biHeight with a compression
};
const ReadRefusal firstReadRefusal = refusedShortFile;
const ReadRefusal lastReadRefusal = refusedTopDownCompressed;
// From here on the tests look at the image header's fields alone: a record the host passes
// in goes through these.
const ReadRefusal firstInfoRefusal = refusedDepth;

// The host counts rows and columns in 16 bits. A row of the widest 24-bit image is 98304
// bytes; the stripe holds one row when a row does not fit its 64 KiB.
const int32_t largestReadSide = 32767;

// The first test from `first` to `last` (both from firstReadRefusal on) that the record fails,
// or readable. `signature` is whether the file begins with "BM", the one fact the record does
// not keep.
ReadRefusal readRefusal(const BmpInfo* info, bool signature, ReadRefusal first, ReadRefusal last);
