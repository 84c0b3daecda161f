#include "write/SaveSetup.h"

#include <cstdint>

#include "base/ResultCodes.h"
#include "format/AllocateInfo.h"
#include "format/BmpSizes.h"
#include "host/HostCalls.h"
#include "layout/SaveLayout.h"

bool setUpSave(ModuleGlobals* globals) {
    if (allocateInfo(globals) != errNone) {
        return false;
    }
    computeSaveLayout(globals);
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
    const bool coded = info->biCompression != compressNone;
    if (longestFileBytes(info->bitsOffset, info->biHeight, globals->diskRowBytes, coded) > largestFileOffset) {
        globals->result = errBadParameters;
        return false;
    }
    return true;
}

BmpInfo* savedInfo(const ModuleGlobals* globals) {
    const Handle kept = globals->params->keptInfo;
    return kept == nullptr ? nullptr : handleStorage<BmpInfo>(kept);
}
