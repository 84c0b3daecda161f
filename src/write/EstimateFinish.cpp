#include "base/Phases.h"
#include "host/StripeBuffers.h"
#include "write/SaveSetup.h"

// Hands over the prediction: everything but the end fill, with the end-of-bitmap code that
// WriteFinish adds to a compressed file.
void estimateFinish(ModuleGlobals* globals) {
    FormatParamBlock* block = globals->params;
    block->pixels = nullptr;
    BmpInfo* info = savedInfo(globals);
    if (info != nullptr) {  // null only after an EstimateStart that could not make the record
        if (info->biCompression != compressNone) {
            info->fileSize += 2;  // 00 01
        }
        block->minFileBytes = static_cast<int32_t>(info->fileSize);
        block->maxFileBytes = block->minFileBytes;
    }
    releaseStripeBuffers(globals);
}
