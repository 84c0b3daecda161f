// Makes the seed corpora of the fuzz targets: small inputs of every kind each target takes,
// in the layout that target reads. Usage: fuzz_seeds FOLDER; writes FOLDER/<target>/<name>.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BmpFiles.h"
#include "FuzzSupport.h"
#include "TestHost.h"
#include "entry/EntryPoint.h"
#include "format/BmpInfo.h"

namespace {

std::filesystem::path outputFolder;

void writeSeed(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::filesystem::path folder = outputFolder / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes joined(Bytes front, const Bytes& back) {
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

// A random image with a palette of `entries` colours, so that 8-bit files stay small.
FileImage smallPaletteImage(int depth, int width, int height, uint32_t seed, int entries, bool zeroRuns) {
    FileImage image = randomImage(depth, width, height, seed, zeroRuns);
    if (depth <= 8 && entries < static_cast<int>(image.palette.size())) {
        image.palette.resize(static_cast<size_t>(entries));
        for (uint32_t& pixel : image.pixels) {
            pixel %= static_cast<uint32_t>(entries);
        }
    }
    return image;
}

// The record the module makes for a file: what a host holds for a document read before.
Bytes recordOf(const Bytes& file) {
    MemoryFile memory(file.data(), file.size());
    TestHost host(&ENTRYPOINT1);
    host.readFile(memory.path());
    Bytes record(sizeof(BmpInfo), 0);
    if (host.block().keptInfo != nullptr) {
        std::memcpy(record.data(), *host.block().keptInfo, sizeof(BmpInfo));
    }
    return record;
}

// Read family: a file, then flags, cancel row, fail offset and file buffer capacity.
void makeReadSeeds() {
    struct Layout {
        const char* name;
        int depth;
        uint32_t headerSize;
        bool topDown;
        uint32_t compression;
    };
    const Layout layouts[] = {
        {"1bit", 1, 40, false, 0},       {"1bit-os2", 1, 12, false, 0},  {"1bit-topdown", 1, 40, true, 0},
        {"4bit", 4, 40, false, 0},       {"4bit-os2", 4, 12, false, 0},  {"4bit-108", 4, 108, false, 0},
        {"rle4", 4, 40, false, 2},       {"8bit", 8, 40, false, 0},      {"8bit-os2", 8, 12, false, 0},
        {"8bit-124-topdown", 8, 124, true, 0}, {"rle8", 8, 40, false, 1}, {"24bit", 24, 40, false, 0},
        {"24bit-os2", 24, 12, false, 0}, {"24bit-topdown", 24, 40, true, 0},
    };
    const Bytes plain = {0, 0, 0, 0, 0, 0};
    uint32_t seed = 1;
    for (const Layout& layout : layouts) {
        for (int width : {1, 5, 9}) {
            // OS/2 files hold the whole palette of their depth.
            const int entries = layout.headerSize == 12 ? 256 : 6;
            const FileImage image = smallPaletteImage(layout.depth, width, 3, ++seed, entries, layout.compression != 0);
            const Bytes file = makeImageFile(image, layout.headerSize, layout.topDown, layout.compression, seed);
            writeSeed("read", std::string(layout.name) + "-w" + std::to_string(width), joined(file, plain));
            if (width != 5) {
                continue;
            }
            writeSeed("read", std::string(layout.name) + "-cancel2", joined(file, {0, 2, 0, 0, 0, 0}));
            writeSeed("read", std::string(layout.name) + "-rgb-only", joined(file, {0x88, 0, 0, 0, 0, 0}));
            writeSeed("read", std::string(layout.name) + "-fail60", joined(file, {0x20, 0, 60, 0, 0, 0}));
            writeSeed("read", std::string(layout.name) + "-record",
                      joined(joined(recordOf(file), file), {0x40, 0, 0, 0, 0, 0}));
            writeSeed("read", std::string(layout.name) + "-buffer7", joined(file, {0x10, 0, 0, 0, 7, 0}));
            writeSeed("read", std::string(layout.name) + "-unbuffered-fail90", joined(file, {0x30, 0, 90, 0, 0, 0}));
        }
    }
    // 24-bit rows of 65536 and 98304 bytes, longer than the stripe's 64 KiB: a stripe of one
    // row. Whole files for the replay (a cancel after the first row, a small file buffer, a
    // top-down file), and one that ends inside its first row, short enough for the fuzzer.
    const Bytes first21845 = makeImageFile(randomImage(24, 21845, 2, ++seed), 40, false);
    writeSeed("read", "24bit-w21845", joined(first21845, plain));
    writeSeed("read", "24bit-w21845-cancel2", joined(first21845, {0, 2, 0, 0, 0, 0}));
    const Bytes widest = makeImageFile(randomImage(24, 32767, 2, ++seed), 40, true);
    writeSeed("read", "24bit-w32767-topdown-buffer7", joined(widest, {0x10, 0, 0, 0, 7, 0}));
    const Bytes cutShort(widest.begin(), widest.begin() + 4000);
    writeSeed("read", "24bit-w32767-short", joined(cutShort, plain));
    // Stripes of two rows: bands from a short code stream of wide rows.
    for (const int depth : {8, 4}) {
        BmpFields fields;
        fields.width = 30001;
        fields.height = 5;
        fields.bitCount = static_cast<uint16_t>(depth);
        fields.compression = depth == 8 ? 1 : 2;
        fields.clrUsed = 4;
        const Bytes stream = {0xFF, 0x12, 0, 2, 200, 0, 0, 3, 1, 2, 3, 0, 0, 0, 0xFE, 0x31, 0, 2, 5, 2, 4, 0x20, 0, 1};
        const Bytes file = makeBmp(fields, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, stream);
        const std::string name = depth == 8 ? "rle8-bands" : "rle4-bands";
        writeSeed("read", name, joined(file, plain));
        writeSeed("read", name + "-cancel4", joined(file, {0, 4, 0, 0, 0, 0}));
        writeSeed("read", name + "-buffer3", joined(file, {0x10, 0, 0, 0, 3, 0}));
    }
}

// RLE decoders: flags, width, height, buffer capacity, then the stream; every other seed
// through a file buffer.
void makeRleSeeds() {
    int count = 0;
    auto input = [&count](bool nibbles, bool noColours, int width, int height, const Bytes& stream) {
        const bool buffered = ++count % 2 == 0;
        Bytes bytes = {static_cast<uint8_t>((nibbles ? 1 : 0) | (noColours ? 2 : 0) | (width > 256 ? 4 : 0) |
                                            (buffered ? 8 : 0)),
                       static_cast<uint8_t>(width - 1), static_cast<uint8_t>((width - 1) >> 8),
                       static_cast<uint8_t>(height - 1), static_cast<uint8_t>(count % 3 == 0 ? 5 : 0)};
        return joined(bytes, stream);
    };
    writeSeed("rle", "rle8-worked", input(false, false, 6, 3, {3, 7, 0, 0, 0, 2, 2, 1, 1, 5, 0, 1}));
    const Bytes rle4 = {5, 0x12, 0, 3, 0x12, 0x30, 0, 5, 0xAB, 0xCD, 0xE0, 0, 0, 0, 0, 1};
    writeSeed("rle", "rle4-worked", input(true, false, 16, 2, rle4));
    writeSeed("rle", "rle4-worked-no-colours", input(true, true, 16, 2, rle4));
    writeSeed("rle", "rle8-past-the-row", input(false, false, 5, 3, {9, 1, 0, 2, 250, 1, 0, 4, 1, 2, 3, 4, 0, 0}));
    writeSeed("rle", "rle8-widest", input(false, false, 32767, 2, {255, 1, 0, 2, 255, 0, 0, 0, 0, 1}));
    // Rows wider than the widest code, so that codes meet every distance from the row's end:
    // a run and an absolute run of each of these lengths in turn, ending a row where the next
    // code would pass it, through the whole read-ahead and through one that runs out every few
    // codes.
    for (const bool nibbles : {false, true}) {
        const int width = 700;
        Bytes stream;
        int column = 0;
        int rows = 1;
        uint8_t data = 0;
        std::vector<int> lengths;
        for (int length = 1; length < 255; length += length < 40 ? 1 : 9) {
            lengths.push_back(length);
        }
        lengths.push_back(255);
        for (const int length : lengths) {
            for (const bool absolute : {false, true}) {
                if (column + length > width) {
                    stream.insert(stream.end(), {0, 0});
                    column = 0;
                    ++rows;
                }
                const int pixels = length < 3 && absolute ? 3 : length;
                ++data;
                stream.insert(stream.end(), {static_cast<uint8_t>(absolute ? 0 : pixels), static_cast<uint8_t>(absolute ? pixels : data)});
                if (absolute) {
                    const int dataBytes = nibbles ? (pixels + 1) / 2 : pixels;
                    for (int i = 0; i < dataBytes + dataBytes % 2; ++i) {
                        stream.push_back(static_cast<uint8_t>(data * 37 + i));
                    }
                }
                column += pixels;
            }
        }
        stream.insert(stream.end(), {0, 1});
        for (const uint8_t capacity : {0, 200}) {
            const Bytes header = {static_cast<uint8_t>((nibbles ? 1 | 2 : 0) | 4 | 8), static_cast<uint8_t>(width - 1),
                                  static_cast<uint8_t>((width - 1) >> 8), static_cast<uint8_t>(rows - 1), capacity};
            writeSeed("rle", std::string(nibbles ? "rle4" : "rle8") + "-every-length-buffer" + std::to_string(capacity),
                      joined(header, stream));
        }
    }
    uint32_t seed = 100;
    for (const int depth : {8, 4}) {
        for (int width : {1, 3, 9, 33}) {
            for (int height : {1, 4}) {
                const FileImage image = randomImage(depth, width, height, ++seed, true);
                writeSeed("rle",
                          "rle" + std::to_string(depth) + "-w" + std::to_string(width) + "-h" + std::to_string(height),
                          input(depth == 4, false, width, height, encodeRle(image, seed)));
            }
        }
    }
}

// Save families: mode, columns, rows, scripting and items, faults and file buffer capacity,
// palette, pixel runs.
void makeSaveSeeds() {
    struct Kind {
        const char* name;
        uint8_t mode;
        uint16_t cols;
        uint8_t rows;
        uint8_t scripting;
        Bytes items;
        Bytes faults;
        int colours;
    };
    // Item picks: key in bits 0-1 (platform, depth, compression), the value above.
    const uint8_t windows = 0, os2 = 1 << 2;
    const uint8_t bd1 = 1, bd4 = 1 | 1 << 2, bd8 = 1 | 2 << 2, bd24 = 1 | 3 << 2;
    const uint8_t compress = 2 | 1 << 2, plain = 2;
    const uint8_t keys = 2 | 0x10, threeItems = 3 << 5, twoItems = 2 << 5;
    const Bytes none = {0, 0, 0, 0, 0};
    const Kind kinds[] = {
        {"bitmap", 0, 9, 3, keys | twoItems, {windows, bd1}, none, 0},
        {"bitmap-os2", 0, 33, 2, keys | twoItems, {os2, bd1}, none, 0},
        {"gray", 1, 5, 3, 0, {}, none, 0},
        {"gray-rle8", 1, 17, 4, keys | threeItems, {windows, bd8, compress}, none, 0},
        {"rgb", 3, 3, 2, 3, {}, none, 0},
        {"rgb-os2", 3, 7, 3, keys | twoItems, {os2, bd24}, none, 0},
        {"indexed12-4bit", 2, 5, 3, keys | threeItems, {windows, bd4, plain}, none, 12},
        {"indexed12-rle4", 2, 31, 4, keys | threeItems, {windows, bd4, compress}, none, 12},
        {"indexed12-8bit-rle8", 2, 16, 3, keys | threeItems, {windows, bd8, compress}, none, 12},
        {"indexed12-os2", 2, 5, 2, keys | twoItems, {os2, bd4}, none, 12},
        {"indexed200-rle8", 2, 40, 3, keys | threeItems, {windows, bd8, compress}, none, 200},
        {"indexed-dialog", 2, 6, 2, 1 | 0x10 | twoItems, {windows, bd4}, none, 16},
        {"indexed-wild-4bit", 2, 8, 2, 2 | twoItems, {bd4, plain}, none, 10},
        {"rgb-cancel2", 3, 4, 4, 0, {}, {1, 1, 0, 0, 0}, 0},
        {"indexed12-rle4-cancel2", 2, 9, 4, keys | threeItems, {windows, bd4, compress}, {1, 1, 0, 0, 0}, 12},
        {"gray-full-disk", 1, 8, 3, 0, {}, {2, 0x20, 4, 0, 0}, 0},
        {"gray-rle8-buffer5", 1, 17, 4, keys | threeItems, {windows, bd8, compress}, {4, 0, 0, 5, 0}, 0},
        {"indexed12-4bit-unbuffered", 2, 5, 3, keys | threeItems, {windows, bd4, plain}, {4, 0, 0, 0, 0}, 12},
        {"rgb-full-disk-buffer9", 3, 30, 3, 0, {}, {6, 100, 0, 9, 0}, 0},
        {"rgb-bands", 3, 1000, 23, 0, {}, none, 0},
        {"no-columns", 3, 0, 2, 0, {}, none, 0},
        {"no-mode", 6, 4, 2, 0, {}, none, 0},
    };
    uint32_t seed = 500;
    for (const Kind& kind : kinds) {
        std::mt19937 random(++seed);
        Bytes bytes = {kind.mode, static_cast<uint8_t>(kind.cols), static_cast<uint8_t>(kind.cols >> 8), kind.rows,
                       kind.scripting};
        bytes.insert(bytes.end(), kind.items.begin(), kind.items.end());
        bytes.insert(bytes.end(), kind.faults.begin(), kind.faults.end());
        if (kind.mode == 2) {
            bytes.push_back(static_cast<uint8_t>(kind.colours));
            bytes.push_back(0);  // black filler
            for (int i = 0; i < 3 * kind.colours; ++i) {
                bytes.push_back(static_cast<uint8_t>(1 + random() % 254));
            }
        }
        for (int run = 0; run < 24; ++run) {
            bytes.push_back(static_cast<uint8_t>(random() % 16));
            bytes.push_back(static_cast<uint8_t>(random() % 3 == 0 ? 0 : random()));
        }
        writeSeed("save", kind.name, bytes);
    }
}

// Options step: scripting, faults, codes, image, then items of two bytes.
void makeOptionsSeeds() {
    struct Case {
        const char* name;
        Bytes head;   // scripting, opens, failing calls, code (2), closeWrite code (2), mode, cols, rows
        Bytes items;  // key and type, value
    };
    // Values: 0 "OS2 ", 1 "Win ", 2 "BD1 ", 3 "BD4 ", 4 "BD8 ", 5 "BD24".
    const Bytes os2Rle8 = {0, 0, 1, 4, 2 | 4, 1};
    const Case cases[] = {
        {"keys", {1, 0, 0, 0xFF, 0xFF, 0, 0, 2, 9, 3}, {1, 1, 1, 4, 2 | 4, 1}},
        {"keys-rle4", {1, 0, 0, 0xFF, 0xFF, 0, 0, 2 | 4, 9, 3}, {1, 3, 2 | 4, 1}},
        {"few-colours-dialog", {0, 0, 0, 0xFF, 0xFF, 0, 0, 2 | 4, 7, 2}, {}},
        {"keys-os2", {1, 0, 0, 0xFF, 0xFF, 0, 0, 1, 5, 2}, os2Rle8},
        {"dialog-asked", {1 | 1 << 3, 0, 0, 0xFF, 0xFF, 0, 0, 3, 4, 2}, {1, 1, 1, 5}},
        {"no-scripting", {0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 8, 2}, {}},
        {"no-reader", {2, 0, 0, 0xFF, 0xFF, 0, 0, 2, 6, 2}, {1, 4}},
        {"no-descriptor", {3, 0, 0, 0xFF, 0xFF, 0, 0, 1, 3, 1}, {}},
        {"no-writer", {1 | 4, 0, 0, 0xFF, 0xFF, 0, 0, 3, 3, 1}, {0, 1}},
        {"open-read-fails", {1, 1, 0, 0xFF, 0xFF, 0, 0, 2, 5, 2}, {1, 4}},
        {"open-write-fails", {1, 2, 0, 0xFF, 0xFF, 0, 0, 2, 5, 2}, {1, 4}},
        {"read-enum-fails", {1, 0, 2, 0x39, 0xFF, 0, 0, 2, 5, 2}, {0, 1, 1, 4, 2 | 4, 1}},
        {"read-bool-fails", {1, 0, 1 << 2, 0x39, 0xFF, 0, 0, 1, 5, 2}, {2 | 4, 1, 1, 3}},
        {"write-fails", {1, 0, 1 << 4 | 1 << 6, 0x39, 0xFF, 0, 0, 2, 5, 2}, {1, 4}},
        {"close-write-code", {1, 0, 0, 0xFF, 0xFF, 0x21, 0xFE, 3, 5, 2}, {}},
        {"wrong-types", {1, 0, 0, 0xFF, 0xFF, 0, 0, 2, 5, 2}, {1 | 4, 1, 2, 3}},
        {"other-keys", {1, 0, 0, 0xFF, 0xFF, 0, 0, 2, 5, 2}, {3, 6, 3 | 4, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        writeSeed("options", c.name, joined(c.head, c.items));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    outputFolder = argv[1];
    makeReadSeeds();
    makeRleSeeds();
    makeSaveSeeds();
    makeOptionsSeeds();
    return 0;
}
