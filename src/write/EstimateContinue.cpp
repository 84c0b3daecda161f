#include "base/Phases.h"
#include "write/RleEncoders.h"
#include "write/SaveBands.h"
#include "write/SaveSetup.h"

namespace {

// The counting pass: the encoders run in counting mode and their counts add up to the size
// of the pixel data.
bool countCodedRow(ModuleGlobals* globals, uint8_t* row) {
    BmpInfo* info = savedInfo(globals);
    const uint32_t width = static_cast<uint32_t>(info->biWidth);
    if (info->biCompression == compressRle8) {
        info->fileSize += encodeRle8Row(globals, row, width, false);
    } else if (info->biCompression == compressRle4) {
        info->fileSize += encodeRle4Row(globals, row, width, false);
    }
    return true;
}

}  // namespace

// Never cancelled: the host is not asked, since nothing is written.
void estimateContinue(ModuleGlobals* globals) {
    runSaveBand(globals, countCodedRow);
}
