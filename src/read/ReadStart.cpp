// ReadStart: recognises the file, describes the image to the host, loads the palette, obtains
// the stripe buffer and leaves the file at the first byte of pixel data.
#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "format/AllocateInfo.h"
#include "format/BmpSizes.h"
#include "host/HostCalls.h"
#include "host/StripeBuffers.h"
#include "io/FilePrimitives.h"
#include "read/HeaderProbe.h"
#include "read/ImageDescription.h"
#include "read/PaletteReader.h"
#include "read/ReadableInfo.h"

namespace {

// A record the host already holds is the file's description; a new one is filled from the
// file's headers. Either passes the same tests.
void settleInfo(ModuleGlobals* globals) {
    FormatParamBlock* block = globals->params;
    if (block->keptInfo != nullptr) {
        globals->result = checkReadableInfo(handleStorage<BmpInfo>(block->keptInfo));
    } else if (allocateInfo(globals) == errNone) {
        probeHeaders(globals);
    }
}

}  // namespace

void readStart(ModuleGlobals* globals) {
    FormatParamBlock* block = globals->params;
    block->pixels = nullptr;
    globals->file = rewindFile(globals);
    if (globals->file == 0) {
        globals->result = errNoMemory;
        return;
    }
    settleInfo(globals);
    if (globals->result != errNone) {
        return;
    }
    const BmpInfo* info = handleStorage<BmpInfo>(block->keptInfo);
    if (readPalette(globals) != errNone) {
        return;
    }

    // The record's width and depth are within the limits: these sizes are small and non-zero.
    globals->lineBytes = stripeRowSize(info->biBitCount, info->biWidth);
    globals->stripeRows = stripeRowsFor(imageRows(info), globals->lineBytes);
    describeFileToHost(globals, info);
    if (globals->result != errNone) {
        return;
    }

    // Only uncompressed 4-bit rows pass through the pack buffer, a file row at a time.
    globals->diskRowBytes = diskRowSize(info->biBitCount, info->biWidth);
    const bool packed = info->biBitCount == 4 && info->biCompression == compressNone;
    if (allocateStripeBuffers(globals, packed ? globals->diskRowBytes : 0) == errNone) {
        globals->result = seekFile(globals, seekFromStart, static_cast<int32_t>(info->bitsOffset));
        if (globals->result == errNone) {
            lockStripeBuffers(globals);  // a lock that fails leaves errNoMemory and no buffer
        } else {
            discardStripeBuffers(globals);
        }
    }
    globals->rowsDone = 0;
    globals->fileRow = 0;
    globals->rleX = 0;
    globals->rleLine = 0;
    globals->rleCarryX = 0;
}
