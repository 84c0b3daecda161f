#include "read/HeaderProbe.h"

#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "format/BmpSizes.h"
#include "host/HostCalls.h"
#include "io/FilePrimitives.h"
#include "read/ReadableInfo.h"

namespace {

// The file header and the size field of the image header.
const uint32_t shortestFile = fileHeaderBytes + 4;

// 12 is the OS/2 core header; 40 or more a Windows info header, read for its first 40 bytes
// (longer ones add colour masks and colour-space data). The fields of any other size are not
// where the module would look for them.
bool knownHeaderSize(uint32_t size) {
    return size == static_cast<uint32_t>(os2HeaderBytes) || size >= static_cast<uint32_t>(windowsHeaderBytes);
}

int16_t refuse(ModuleGlobals* globals, int16_t code) {
    globals->result = code;
    return code;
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
    info->biXPelsPerMeter = 0;
    info->biYPelsPerMeter = 0;
    info->biClrUsed = static_cast<uint32_t>(fullPaletteSize(info->biBitCount));
    info->biClrImportant = info->biClrUsed;
}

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
    if (info->fileSize < shortestFile) {
        return refuse(globals, errCannotRead);
    }
    if (seekFile(globals, seekFromStart, 0) != errNone) {
        return refuse(globals, errSeek);
    }
    if (readByte(globals) != 'B' || readByte(globals) != 'M') {
        return refuse(globals, errCannotRead);
    }
    readDword(globals);  // bfSize: the file's own length is the one that counts
    readWord(globals);
    readWord(globals);
    info->bitsOffset = readDword(globals);
    if (info->fileSize < info->bitsOffset) {
        return refuse(globals, errCannotRead);
    }

    const uint32_t headerSize = readDword(globals);
    // The palette follows the image header; the subtraction cannot wrap (fileSize ≥ 18), the
    // sum could for sizes near 2^32.
    if (!knownHeaderSize(headerSize) || headerSize > info->fileSize - fileHeaderBytes) {
        return refuse(globals, errCannotRead);
    }
    info->paletteOffset = static_cast<int32_t>(fileHeaderBytes + headerSize);
    if (headerSize == static_cast<uint32_t>(os2HeaderBytes)) {
        readOs2Header(globals, info);
    } else {
        readWindowsHeader(globals, info);
    }
    if (checkReadableInfo(info) != errNone) {
        return refuse(globals, errCannotRead);
    }
    return globals->result;
}
