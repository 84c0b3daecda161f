/*
 * Fills the document's BmpInfo from the start of a BMP file, stopping at the first test the record
 * fails. probeHeaders reads forward from byte 0, so the order of the reads is the file's layout
 * and must not change. Between reads it runs just the tests whose fields are already filled, then
 * picks the OS/2 or Windows reader by header size. The outcome goes into globals->result as well
 * as the return value.
 */
#include "read/HeaderProbe.h"

#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "format/BmpSizes.h"
#include "host/HostCalls.h"
#include "io/FilePrimitives.h"
#include "read/ReadRefusals.h"
#include "read/ReadableInfo.h"

namespace {

int16_t refuse(ModuleGlobals* globals, int16_t code) {
    globals->result = code;
    return code;
}

// Whether the record as filled so far fails one of the tests from `first` to `last`.
bool refused(const BmpInfo* info, bool signature, ReadRefusal first, ReadRefusal last) {
    return readRefusal(info, signature, first, last) != readable;
}

void readOs2Header(ModuleGlobals* globals, BmpInfo* info) {
    info->isOS2 = 1;
    info->biWidth = readWord(globals);
    info->biHeight = readWord(globals);
    info->biPlanes = static_cast<int16_t>(readWord(globals));
    info->biBitCount = readWord(globals);
    info->biCompression = compressNone;
    // Informational only; wraps where the depth is one the module then refuses.
    info->biSizeImage = static_cast<uint32_t>(diskRowSize(info->biBitCount, info->biWidth)) *
                        static_cast<uint32_t>(info->biHeight);
    // With zero here, hostResolution falls back on the host's own value.
    info->biXPelsPerMeter = 0;
    info->biYPelsPerMeter = 0;
    info->biClrUsed = static_cast<uint32_t>(fullPaletteSize(info->biBitCount));
    info->biClrImportant = info->biClrUsed;
}

// Takes the first 40 bytes of the header even when biSize is larger. The height stays signed
// because a negative one marks a top-down file.
void readWindowsHeader(ModuleGlobals* globals, BmpInfo* info) {
    info->isOS2 = 0;
    info->biWidth = static_cast<int32_t>(readDword(globals));
    info->biHeight = static_cast<int32_t>(readDword(globals));
    info->biPlanes = static_cast<int16_t>(readWord(globals));
    info->biBitCount = readWord(globals);
    info->biCompression = readDword(globals);
    info->biSizeImage = readDword(globals);
    info->biXPelsPerMeter = static_cast<int32_t>(readDword(globals));
    info->biYPelsPerMeter = static_cast<int32_t>(readDword(globals));
    const uint32_t colorsUsed = readDword(globals);
    const uint32_t colorsImportant = readDword(globals);
    // Deeper pixels carry their colours themselves: no palette is read.
    info->biClrUsed = info->biBitCount <= 8 ? colorsUsed : 0;
    info->biClrImportant = info->biBitCount <= 8 ? colorsImportant : 0;
    // A count of 0 stands for the depth's full palette. The important count is replaced only when
    // both are 0: 16 used and 0 important stay as they are.
    if (info->biClrUsed == 0) {
        info->biClrUsed = static_cast<uint32_t>(fullPaletteSize(info->biBitCount));
        if (info->biClrImportant == 0) {
            info->biClrImportant = info->biClrUsed;
        }
    }
}

}  // namespace

int16_t probeHeaders(ModuleGlobals* globals) {
    BmpInfo* info = handleStorage<BmpInfo>(globals->params->keptInfo);
    int32_t length = 0;
    const int16_t lengthCode = hostFileLength(globals, &length);
    if (lengthCode != errNone) {
        return refuse(globals, lengthCode);
    }
    info->fileSize = static_cast<uint32_t>(length);
    // At least 18 bytes are needed, so that biSize can be read and the later subtraction of
    // fileHeaderBytes cannot wrap. This test ignores the signature argument.
    if (refused(info, true, refusedShortFile, refusedShortFile)) {
        return refuse(globals, errCannotRead);
    }
    if (seekFile(globals, seekFromStart, 0) != errNone) {
        return refuse(globals, errSeek);
    }
    const bool signature = readByte(globals) == 'B' && readByte(globals) == 'M';
    if (refused(info, signature, refusedSignature, refusedSignature)) {
        return refuse(globals, errCannotRead);
    }
    readDword(globals);  // bfSize: the file's own length is the one that counts
    // These two words are read only to reach bitsOffset at byte 10.
    readWord(globals);
    readWord(globals);
    info->bitsOffset = readDword(globals);
    if (refused(info, signature, refusedBitsPastEnd, refusedBitsPastEnd)) {
        return refuse(globals, errCannotRead);
    }

    info->biSize = readDword(globals);
    if (refused(info, signature, refusedHeaderSize, refusedHeaderPastEnd)) {
        return refuse(globals, errCannotRead);
    }
    // The tests above keep this sum within fileSize. A 40-byte header puts the palette at 54, a
    // 12-byte one at 26.
    info->paletteOffset = static_cast<int32_t>(fileHeaderBytes + info->biSize);
    if (info->biSize == static_cast<uint32_t>(os2HeaderBytes)) {
        readOs2Header(globals, info);
    } else {
        readWindowsHeader(globals, info);
    }
    if (checkReadableInfo(info) != errNone) {
        return refuse(globals, errCannotRead);
    }
    // Not errNone: a read that ended early may have left its code in result.
    return globals->result;
}
