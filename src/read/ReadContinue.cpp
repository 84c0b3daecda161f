// ReadContinue: describes the next band of rows, from the bottom of the image up, and decodes
// that many file rows into the stripe buffer for the host to copy out.
#include <cstdint>

#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "format/BmpSizes.h"
#include "format/StripeBands.h"
#include "host/HostCalls.h"
#include "io/FilePrimitives.h"
#include "read/ReadableInfo.h"
#include "read/RowReaders.h"

namespace {

// A top-down file holds the band's rows contiguously, top row first, starting with image row
// `top`: one seek reaches them. Both terms of the offset are bounded (offsets below 2^32,
// 32767 rows of at most 98304 bytes), but their sum may lie beyond what a seek can name.
int16_t seekToBand(ModuleGlobals* globals, const BmpInfo* info) {
    const int64_t offset = topDownRowOffset(info->bitsOffset, globals->params->area.top,
                                            diskRowSize(info->biBitCount, info->biWidth));
    if (offset < 0) {
        return errSeek;
    }
    return seekFile(globals, seekFromStart, static_cast<int32_t>(offset));
}

}  // namespace

void readContinue(ModuleGlobals* globals) {
    FormatParamBlock* block = globals->params;
    // No buffer is held (the start phase failed, or the read is finished): nothing to fill.
    if (globals->stripeId == 0) {
        block->pixels = nullptr;
        return;
    }
    const BmpInfo* info = handleStorage<BmpInfo>(block->keptInfo);
    const int32_t height = imageRows(info);
    if (!describeNextBand(globals, height)) {
        block->pixels = nullptr;
        return;
    }

    // Rows are filled in file order: bottom-up files from the band's last stripe row upwards,
    // top-down files from its first row downwards.
    uint8_t* firstRow = lastBandRow(globals);
    int32_t step = -globals->lineBytes;
    if (isTopDown(info)) {
        globals->result = seekToBand(globals, info);
        if (globals->result != errNone) {
            return;
        }
        firstRow = globals->stripePtr;
        step = globals->lineBytes;
    }
    const RowReader readRow = rowReaderFor(info->biBitCount, info->biCompression);
    // An uncompressed band lies in the file as one stretch, in one platform call; the rows are
    // then served from it. Run-length codes are read ahead by the buffer's worth on the first
    // band, then by about twice the codes of the band before: a plain picture's band takes a
    // few kilobytes, and the whole buffer would copy ten times that. Bytes beyond the guess
    // come by the buffer's worth, as on the first band. A band that no code applies to (the
    // stream has ended, or a delta moves past it) reads nothing.
    if (info->biCompression == compressNone) {
        // A band is a stripe's worth of rows, or one row: its bytes fit 32 bits.
        const int64_t bandBytes = static_cast<int64_t>(globals->bandRows) * diskRowSize(info->biBitCount, info->biWidth);
        readAheadBlock(globals, static_cast<int32_t>(bandBytes));
    } else if (globals->rowsDone > 0 && globals->rleLine < globals->fileRow + globals->bandRows) {
        const uint64_t guess = 2ull * readAheadServedBefore(globals) + 4096;
        readAheadBlock(globals, static_cast<int32_t>(guess < fileBufferBytes ? guess : fileBufferBytes));
    }
    for (int32_t i = 0; i < globals->bandRows; ++i) {
        if (userCancelled(globals)) {
            globals->result = errCancelled;
            return;
        }
        readRow(globals, info, firstRow + i * step);
        ++globals->fileRow;
        globals->rleX = 0;
        ++globals->rowsDone;
        reportProgress(globals, globals->rowsDone, height);
    }
}
