// The RLE8 and RLE4 row decoders on their own, on any code stream and any width, row after
// row as ReadContinue calls them. The input begins with five bytes:
//   flags: bit 0, RLE4 (else RLE8); bit 1, the record counts no colours (4-bit values × 17);
//          bit 2, any width up to 32767 (else up to 256, where the codes do most); bit 3, the
//          codes come through the module's file buffer, as within a phase; bits 4 to 6, the
//          painter named (0: none named, each row chooses; see namedPainters);
//   width, low byte then high byte; height (1 to 32 rows); the buffer's capacity (0: whole);
// and the code stream follows. Each row lives in an allocation of exactly its `lineBytes`, so
// a pixel stored past the row shows at once; every row must equal what a plain reading of the
// codes gives, and a stream that ends early must end with errRead.
#include <algorithm>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "RleReference.h"
#include "TestHost.h"
#include "base/ModuleGlobals.h"
#include "base/ResultCodes.h"
#include "format/BmpInfo.h"
#include "io/FilePrimitives.h"
#include "read/RleDecoder.h"

#include <fcntl.h>
#include <unistd.h>


namespace {

// The painter named by bits 4 to 7 of the flags: 0, which the older inputs have, names none.
// Bit 7 was read as 0 before the wide painter of any codes took its value 8: the values after
// it name what they named then.
const RlePainterKind namedPainters[16] = {
    rlePaintByCodes,      rlePaintNone, rlePaintShortCodes, rlePaintRunGroups,  rlePaintAnyCodes, rlePaintWords,
    rlePaintMixedCodes,   rlePaintMediumCodes, rlePaintWideAnyCodes, rlePaintNone, rlePaintShortCodes,
    rlePaintRunGroups,    rlePaintAnyCodes, rlePaintWords, rlePaintMixedCodes, rlePaintMediumCodes};

}  // namespace

int fuzzRleDecoders(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.byte();
    StreamShape shape;
    shape.nibbles = (flags & 1) != 0;
    shape.noColours = (flags & 2) != 0;
    const uint16_t width = input.word();
    shape.width = (flags & 4) ? std::min<int32_t>(1 + (width & 0x7FFF), 32767) : 1 + width % 256;
    shape.height = 1 + input.byte() % 32;
    const uint8_t capacity = input.byte();

    MemoryFile file(input.rest(), input.left());
    const int fd = open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    fuzzRequire(fd >= 0, "rle: the stream cannot be opened");

    FormatParamBlock block = {};
    block.dataFile = fd;
    ModuleGlobals globals = {};
    globals.params = &block;
    // One byte per pixel, brought up to a multiple of 4, for both depths.
    globals.lineBytes = (shape.width + 3) & ~3;
    BmpInfo info = {};
    info.biWidth = shape.width;
    info.biHeight = shape.height;
    info.biBitCount = shape.nibbles ? 4 : 8;
    info.biCompression = shape.nibbles ? compressRle4 : compressRle8;
    info.biClrUsed = shape.noColours ? 0 : 16;

    const bool buffered = (flags & 8) != 0;
    nameRlePainter(namedPainters[flags >> 4]);
    if (buffered) {
        setFileBufferCapacity(capacity != 0 ? capacity : fileBufferBytes);
        openFileBuffer(&globals);
    }
    // The cursor is 16 bits wide: the last fill byte of the widest rows lies past it.
    ReferenceDecoder reference(input.rest(), input.left(), shape, std::min<int32_t>(globals.lineBytes, 32767));
    for (int32_t fileRow = 0; fileRow < shape.height; ++fileRow) {
        std::unique_ptr<uint8_t[]> row(new uint8_t[static_cast<size_t>(globals.lineBytes)]);
        std::fill(row.get(), row.get() + globals.lineBytes, 0xCD);
        if (shape.nibbles) {
            decodeRle4Row(&globals, &info, row.get());
        } else {
            decodeRle8Row(&globals, &info, row.get());
        }
        ++globals.fileRow;
        globals.rleX = 0;
        const std::vector<uint8_t> expected = reference.row(fileRow, globals.lineBytes);
        const std::string where = "rle: file row " + std::to_string(fileRow);
        fuzzRequire(std::equal(expected.begin(), expected.end(), row.get()), where + " differs from the codes");
        fuzzRequire((globals.result == errRead) == reference.failed(), where + ": the read error is not in step");
        fuzzRequire(globals.result == errNone || globals.result == errRead, where + ": unexpected result");
    }
    if (buffered) {
        closeFileBuffer(&globals);
        setFileBufferCapacity(fileBufferBytes);
    }
    nameRlePainter(rlePaintByCodes);
    close(fd);
    return 0;
}
