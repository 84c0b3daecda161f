// The RLE decoder alone on a file's code stream, once with each painter named and once with
// the choice left to the codes:  rle_decode FILE [N [PAINTER]]  prints, for each, the median
// milliseconds of N decodings (after one untimed), and "differs" where a painter's pixels are
// not those of the code-by-code reading; PAINTER, one of the names printed, times that alone. The rows are decoded as ReadContinue does, band by
// band with the file buffer opened and settled around each band, into one image in memory.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/ModuleGlobals.h"
#include "format/BmpInfo.h"
#include "io/FilePrimitives.h"
#include "read/RleDecoder.h"

namespace {

struct Painter {
    const char* name;
    RlePainterKind kind;
};
const Painter painters[] = {
    {"none", rlePaintNone},        {"chosen", rlePaintByCodes},   {"short", rlePaintShortCodes},
    {"medium", rlePaintMediumCodes}, {"mixed", rlePaintMixedCodes}, {"groups", rlePaintRunGroups},
    {"any", rlePaintAnyCodes},     {"wide", rlePaintWideAnyCodes}, {"words", rlePaintWords},
};

uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The whole stream decoded into `image`; false when the decoder reported a failure.
bool decodeFile(int file, const BmpInfo& info, uint32_t bitsOffset, std::vector<uint8_t>& image, ModuleGlobals* globals) {
    const int32_t lineBytes = (info.biWidth + 3) & ~3;
    const int32_t bandRows = std::max<int32_t>(1, 65536 / lineBytes);
    lseek(file, bitsOffset, SEEK_SET);
    FormatParamBlock* block = globals->params;
    *globals = ModuleGlobals();
    globals->params = block;
    globals->lineBytes = lineBytes;
    for (int32_t row = 0; row < info.biHeight; ++row) {
        if (row % bandRows == 0) {
            openFileBuffer(globals);
        }
        uint8_t* const pixels = image.data() + static_cast<size_t>(row) * lineBytes;
        if (info.biBitCount == 4) {
            decodeRle4Row(globals, &info, pixels);
        } else {
            decodeRle8Row(globals, &info, pixels);
        }
        ++globals->fileRow;
        globals->rleX = 0;
        if (row % bandRows == bandRows - 1 || row + 1 == info.biHeight) {
            closeFileBuffer(globals);
        }
    }
    return globals->result == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rle_decode FILE [N [PAINTER]]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    const int file = open(argv[1], O_RDONLY);
    uint8_t header[54] = {};
    if (file < 0 || read(file, header, sizeof header) != static_cast<ssize_t>(sizeof header)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    BmpInfo info = {};
    info.biWidth = static_cast<int32_t>(le32(header + 18));
    info.biHeight = static_cast<int32_t>(le32(header + 22));
    info.biBitCount = header[28];
    info.biCompression = le32(header + 30);
    info.biClrUsed = le32(header + 46) != 0 ? le32(header + 46) : 16;
    if (!((info.biBitCount == 8 && info.biCompression == compressRle8) ||
          (info.biBitCount == 4 && info.biCompression == compressRle4)) ||
        info.biWidth <= 0 || info.biWidth > 32767 || info.biHeight <= 0 || info.biHeight > 32767) {
        std::fprintf(stderr, "%s: not a bottom-up RLE8 or RLE4 file\n", argv[1]);
        return 1;
    }
    FormatParamBlock block = {};
    block.dataFile = file;
    std::unique_ptr<ModuleGlobals> globals(new ModuleGlobals());
    globals->params = &block;
    const size_t imageBytes = static_cast<size_t>((info.biWidth + 3) & ~3) * info.biHeight;
    std::vector<uint8_t> reference(imageBytes);
    std::vector<uint8_t> image(imageBytes);
    nameRlePainter(rlePaintNone);
    if (!decodeFile(file, info, le32(header + 10), reference, globals.get())) {
        std::fprintf(stderr, "%s: the stream does not decode\n", argv[1]);
        return 1;
    }
    for (const Painter& painter : painters) {
        if (argc > 3 && std::strcmp(argv[3], painter.name) != 0) {
            continue;
        }
        nameRlePainter(painter.kind);
        std::vector<double> ms;
        bool same = true;
        for (int i = 0; i <= runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            decodeFile(file, info, le32(header + 10), image, globals.get());
            const auto end = std::chrono::steady_clock::now();
            if (i > 0) {
                ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            }
            same = same && image == reference;
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%s %.3f%s\n", painter.name, ms[ms.size() / 2], same ? "" : " differs");
    }
    close(file);
    return 0;
}
