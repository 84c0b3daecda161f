#include "write/SaveStart.h"

#include <cstdint>

#include "entry/AllocateInfo.h"
#include "entry/ResultCodes.h"
#include "write/OutputLayout.h"
#include "host/HostCalls.h"

namespace {

// The host holds file sizes and positions in signed 32 bits.
const int64_t largestFileBytes = INT32_MAX;
// The end-of-bitmap code that ends a code stream.
const int64_t endOfBitmapBytes = 2;

// The longest file the layout can give, with its fill to a multiple of 4, in 64 bits: raw rows
// all have the disk row size, and each coded row's codes are counted in 16 bits.
int64_t longestFileBytes(const ModuleGlobals* globals, const BmpInfo* info) {
    const bool coded = info->biCompression != compressNone;
    const int64_t rowBytes = coded ? UINT16_MAX : globals->diskRowBytes;
    const int64_t end = info->bitsOffset + info->biHeight * rowBytes + (coded ? endOfBitmapBytes : 0);
    return (end + 3) / 4 * 4;
}

}  // namespace

bool layOutSave(ModuleGlobals* globals) {
    if (allocateInfo(globals) != errNone) {
        return false;
    }
    computeLayout(globals);
    if (globals->result != errNone) {
        return false;
    }
    // A width of 0 makes a stripe row of 0 bytes, by which the stripe sizing divides; a
    // negative size has no rows to band.
    const BmpInfo* info = savedInfo(globals);
    if (info->biWidth < 1 || info->biHeight < 0) {
        globals->result = errBadParameters;
        return false;
    }
    // A file of 2 GiB or more could not be named by the host's sizes, nor its end reached by a
    // seek: refused before anything is written. Only raw 24-bit files get that long; coded
    // files stay below 1078 + 32767 x 65535 bytes.
    if (longestFileBytes(globals, info) > largestFileBytes) {
        globals->result = errBadParameters;
        return false;
    }
    return true;
}

BmpInfo* savedInfo(const ModuleGlobals* globals) {
    const Handle kept = globals->params->keptInfo;
    return kept == nullptr ? nullptr : handleStorage<BmpInfo>(kept);
}
