#include "read/ReadRefusals.h"

#include "format/BmpSizes.h"
#include "read/RowReaders.h"

namespace {

typedef bool (*RefusalTest)(const BmpInfo* info, bool signature);

// The file header and the size field of the image header.
bool shortFile(const BmpInfo* info, bool) {
    return info->fileSize < static_cast<uint32_t>(fileHeaderBytes + 4);
}

bool notSigned(const BmpInfo*, bool signature) {
    return !signature;
}

bool bitsPastEnd(const BmpInfo* info, bool) {
    return info->fileSize < info->bitsOffset;
}

// 12 is the OS/2 core header; 40 or more a Windows info header, read for its first 40 bytes
// (longer ones add colour masks and colour-space data). The fields of any other size are not
// where the module would look for them.
bool unknownHeaderSize(const BmpInfo* info, bool) {
    return info->biSize != static_cast<uint32_t>(os2HeaderBytes) && info->biSize < static_cast<uint32_t>(windowsHeaderBytes);
}

// The palette follows the image header; the subtraction cannot wrap (fileSize ≥ 18), the sum
// could for sizes near 2^32.
bool headerPastEnd(const BmpInfo* info, bool) {
    return info->biSize > info->fileSize - fileHeaderBytes;
}

// One table decides what is read, the row readers': every depth read at all is read
// uncompressed.
bool unreadDepth(const BmpInfo* info, bool) {
    return rowReaderFor(info->biBitCount, compressNone) == nullptr;
}

bool unreadCompression(const BmpInfo* info, bool) {
    return rowReaderFor(info->biBitCount, info->biCompression) == nullptr;
}

// A width of 0 gives stripe rows of 0 bytes, and the stripe height divides by their size.
bool unreadWidth(const BmpInfo* info, bool) {
    return info->biWidth < 1 || info->biWidth > largestReadSide;
}

// Also keeps -2147483648, whose sign cannot be dropped, away from imageRows.
bool unreadHeight(const BmpInfo* info, bool) {
    return info->biHeight > largestReadSide || info->biHeight < -largestReadSide;
}

// A top-down file is read band by band from where its rows lie; a code stream cannot be.
bool topDownCompressed(const BmpInfo* info, bool) {
    return info->biHeight < 0 && info->biCompression != compressNone;
}

// In the order of ReadRefusal, from firstReadRefusal on.
const RefusalTest refusalTests[] = {
    shortFile,   notSigned,         bitsPastEnd, unknownHeaderSize, headerPastEnd,
    unreadDepth, unreadCompression, unreadWidth, unreadHeight,      topDownCompressed,
};
static_assert(sizeof refusalTests / sizeof *refusalTests == lastReadRefusal - firstReadRefusal + 1,
              "a test for every refusal");

}  // namespace

ReadRefusal readRefusal(const BmpInfo* info, bool signature, ReadRefusal first, ReadRefusal last) {
    for (int refusal = first; refusal <= last; ++refusal) {
        if (refusalTests[refusal - firstReadRefusal](info, signature)) {
            return static_cast<ReadRefusal>(refusal);
        }
    }
    return readable;
}
