// Whether a BmpInfo describes an image the reader can deliver, and the row order it implies.
// A record the header probe filled and one the host passes in go through the same tests, so a
// stale or damaged record cannot reach a row reader it does not fit.
#pragma once

#include "format/BmpInfo.h"

// errNone, or errCannotRead for a pair of depth and compression without a reader, a width
// outside 1 to 32767, a height outside -32767 to 32767, or a compressed top-down file: the
// tests of the image header's fields in ReadRefusals.h.
int16_t checkReadableInfo(const BmpInfo* info);

// A negative height is a top-down file: its first row in the file is the top of the image.
bool isTopDown(const BmpInfo* info);
// The image height the host receives: the height without its sign.
int32_t imageRows(const BmpInfo* info);
