#include "read/ReadableInfo.h"

#include "base/ResultCodes.h"
#include "read/RowReaders.h"

namespace {

// The host counts rows and columns in 16 bits. A row of the widest 24-bit image is 98304
// bytes; the stripe holds one row when a row does not fit its 64 KiB.
const int32_t maxImageSide = 32767;

}  // namespace

int16_t checkReadableInfo(const BmpInfo* info) {
    if (rowReaderFor(info->biBitCount, info->biCompression) == nullptr) {
        return errCannotRead;
    }
    // A width of 0 gives stripe rows of 0 bytes, and the stripe height divides by their size.
    if (info->biWidth < 1 || info->biWidth > maxImageSide) {
        return errCannotRead;
    }
    // Also keeps -2147483648, whose sign cannot be dropped, away from imageRows.
    if (info->biHeight > maxImageSide || info->biHeight < -maxImageSide) {
        return errCannotRead;
    }
    // A top-down file is read band by band from where its rows lie; a code stream cannot be.
    if (info->biHeight < 0 && info->biCompression != compressNone) {
        return errCannotRead;
    }
    return errNone;
}

bool isTopDown(const BmpInfo* info) {
    return info->biHeight < 0;
}

int32_t imageRows(const BmpInfo* info) {
    return isTopDown(info) ? -info->biHeight : info->biHeight;
}
