// The save layout: depth, compression, offsets and row sizes from the image and the wishes
// in the record, and the palette analysis that counts the entries in use.
#include <gtest/gtest.h>

#include <functional>

#include "WriterFixture.h"
#include "base/ResultCodes.h"
#include "layout/SaveLayout.h"

namespace {

// Runs computeSaveLayout on image descriptions set up in a WriterFixture and compares what it
// leaves in the globals and the BmpInfo record with expected numbers. A table drives the main
// test: each case fills the host block, the palette and the wishes, makes one call, then checks
// all the outputs. Two further tests take the resolution conversion and the refusal of an unknown
// mode. The value 77 is planted in the index fields before a call, so that finding it afterwards
// shows the palette analysis wrote nothing there.
const int16_t untouched = 77;

struct LayoutCase {
    const char* name;
    int16_t mode;
    std::function<void(WriterFixture&)> palette;  // for indexed images
    int16_t cols;
    // Goes into biBitCount, the same field the chosen depth is read from afterwards. For indexed
    // images it is only a wish: 8 is kept even for 11 entries, 24 gives 4 bits when the entries
    // fit in 16, and 4 gives way to 8 from 17 entries on.
    uint16_t depthWanted;
    // Any nonzero value asks for compression; the depth chosen picks the kind. So 7 at 8 bits
    // gives 1, 1 at 4 bits gives 2, and 2 gives 1 where the palette forces 8 bits.
    uint32_t compressionWanted;
    uint8_t isOS2;
    // Expected:
    int16_t colorCount;
    int16_t blackIndex;  // `untouched` when the analysis leaves it
    int16_t whiteIndex;
    uint16_t depth;
    uint32_t compression;
    // Header plus palette. Windows takes 54 + 4 bytes an entry, with a count of 0 standing for the
    // full table: 54 + 4 x 256 = 1078 at 8 bits. OS/2 takes 26 + 3 bytes for every entry the depth
    // allows, whatever the count: 26 + 3 x 256 = 794 even with 201 in use.
    uint32_t bitsOffset;
    // Bits rounded up to a multiple of 32: 5 columns at 4 bits are 20 bits, so 4 bytes.
    int32_t diskRowBytes;
    // Differs from diskRowBytes in the 4-bit cases, where it still has a byte for each pixel: 5
    // columns round up to 8 bytes.
    int32_t lineBytes;
};

// The black filler runs through entry 255, and its first entry counts as used, so `count` colours
// give a colorCount of count + 1.
void colours(WriterFixture& f, int count) {
    f.colourEntries(0, count - 1);
    f.fillEntries(count, 255, 0, 0, 0);
}

const std::vector<LayoutCase> cases = {
    {"bitmap, Windows", 0, nullptr, 8, 24, 0, 0, 0, untouched, untouched, 1, 0, 62, 4, 4},
    {"bitmap, OS/2", 0, nullptr, 8, 24, 0, 1, 0, untouched, untouched, 1, 0, 32, 4, 4},
    {"grayscale, Windows", 1, nullptr, 8, 24, 0, 0, 0, untouched, untouched, 8, 0, 1078, 8, 8},
    {"grayscale, OS/2", 1, nullptr, 8, 24, 0, 1, 0, untouched, untouched, 8, 0, 794, 8, 8},
    {"RGB, Windows", 3, nullptr, 3, 24, 0, 0, 0, untouched, untouched, 24, 0, 54, 12, 12},
    {"RGB, OS/2", 3, nullptr, 3, 24, 0, 1, 0, untouched, untouched, 24, 0, 26, 12, 12},
    // Entries 0 to 199 in colour, then black: the first black entry, 200, is kept.
    {"200 entries, Windows", 2, [](WriterFixture& f) { colours(f, 200); }, 8, 4, 0, 0, 201, 200, 0, 8, 0, 54 + 4 * 201,
     8, 8},
    {"200 entries, OS/2", 2, [](WriterFixture& f) { colours(f, 200); }, 8, 4, 0, 1, 201, 200, 0, 8, 0, 794, 8, 8},
    {"entries 0 to 9 in colour, then black", 2, [](WriterFixture& f) { colours(f, 10); }, 5, 24, 0, 0, 11, 10, 0, 4, 0,
     98, 4, 8},
    {"the same on OS/2", 2, [](WriterFixture& f) { colours(f, 10); }, 5, 24, 0, 1, 11, 10, 0, 4, 0, 74, 4, 8},
    {"the same with 8 bits kept", 2, [](WriterFixture& f) { colours(f, 10); }, 5, 8, 0, 0, 11, 10, 0, 8, 0, 98, 8, 8},
    {"the same with 8 bits kept, OS/2", 2, [](WriterFixture& f) { colours(f, 10); }, 5, 8, 0, 1, 11, 10, 0, 8, 0, 794,
     8, 8},
    {"entry 255 not quite black: no walk", 2,
     [](WriterFixture& f) {
         colours(f, 10);
         // Must follow colours(), whose filler also covers entry 255. With that entry neither
         // black nor white the count stays 256, though the first black entry is still found at 10.
         f.setEntry(255, 0, 0, 5);
     },
     5, 24, 0, 0, 256, 10, 0, 8, 0, 54 + 4 * 256, 8, 8},
    {"entry 255 with red 7: no walk", 2,
     [](WriterFixture& f) {
         colours(f, 10);
         f.setEntry(255, 7, 0, 0);
     },
     5, 24, 0, 0, 256, 10, 0, 8, 0, 54 + 4 * 256, 8, 8},
    {"white filler, the first white entry inside", 2,
     [](WriterFixture& f) {
         f.colourEntries(0, 9);
         // Set after the colours so that it replaces one of them. White is then already at index
         // 3, so no filler entry is kept and the count is 10, not 11.
         f.setEntry(3, 255, 255, 255);
         f.fillEntries(10, 255, 255, 255, 255);
     },
     5, 24, 0, 0, 10, 0, 3, 4, 0, 94, 4, 8},
    {"all white: no entry in use", 2, [](WriterFixture& f) { f.fillEntries(0, 255, 255, 255, 255); }, 5, 24, 0, 0, 0,
     untouched, untouched, 4, 0, 118, 4, 8},
    {"all white with 8 bits kept", 2, [](WriterFixture& f) { f.fillEntries(0, 255, 255, 255, 255); }, 5, 8, 0, 0, 0,
     untouched, untouched, 8, 0, 1078, 8, 8},
    {"all black on OS/2", 2, [](WriterFixture& f) { f.fillEntries(0, 255, 0, 0, 0); }, 5, 24, 0, 1, 0, untouched,
     untouched, 4, 0, 74, 4, 8},
    {"17 entries overrule 4 bits", 2, [](WriterFixture& f) { colours(f, 16); }, 5, 4, 0, 0, 17, 16, 0, 8, 0, 54 + 68,
     8, 8},
    {"16 entries at 4 bits", 2, [](WriterFixture& f) { colours(f, 15); }, 5, 4, 0, 0, 16, 15, 0, 4, 0, 118, 4, 8},
    {"compression asked with RGB", 3, nullptr, 3, 24, 1, 0, 0, untouched, untouched, 24, 0, 54, 12, 12},
    {"compression asked with 1 bit", 0, nullptr, 33, 24, 1, 0, 0, untouched, untouched, 1, 0, 62, 8, 8},
    {"compression asked on OS/2", 1, nullptr, 8, 24, 1, 1, 0, untouched, untouched, 8, 0, 794, 8, 8},
    {"compression asked at 8 bits", 1, nullptr, 8, 24, 7, 0, 0, untouched, untouched, 8, 1, 1078, 8, 8},
    {"compression asked at 4 bits", 2, [](WriterFixture& f) { colours(f, 10); }, 5, 24, 1, 0, 11, 10, 0, 4, 2, 98, 4,
     8},
    {"RLE4 asked where 8 bits follow", 2, [](WriterFixture& f) { colours(f, 100); }, 5, 4, 2, 0, 101, 100, 0, 8, 1,
     54 + 404, 8, 8},
};

TEST(SaveLayoutTest, LayoutsOfEveryKind) {
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps one layout's results from becoming the next one's
        // wishes.
        WriterFixture f;
        f.host.block().mode = c.mode;
        f.host.block().cols = c.cols;
        f.host.block().rows = 2;
        // Cases without a palette hold an empty std::function, and calling one throws.
        if (c.palette) {
            c.palette(f);
        }
        f.info()->biBitCount = c.depthWanted;
        f.info()->biCompression = c.compressionWanted;
        f.info()->isOS2 = c.isOS2;
        f.globals.blackIndex = untouched;
        f.globals.whiteIndex = untouched;
        computeSaveLayout(&f.globals);
        const BmpInfo& info = *f.info();
        EXPECT_EQ(f.globals.result, errNone);
        EXPECT_EQ(f.globals.colorCount, c.colorCount);
        EXPECT_EQ(f.globals.blackIndex, c.blackIndex);
        EXPECT_EQ(f.globals.whiteIndex, c.whiteIndex);
        EXPECT_EQ(info.biBitCount, c.depth);
        EXPECT_EQ(info.biCompression, c.compression);
        EXPECT_EQ(info.biClrUsed, static_cast<uint32_t>(c.colorCount));
        EXPECT_EQ(info.biClrImportant, static_cast<uint32_t>(c.colorCount));
        EXPECT_EQ(info.paletteOffset, c.isOS2 ? 26 : 54);
        EXPECT_EQ(info.bitsOffset, c.bitsOffset);
        // No pixel data is counted yet: the size so far ends where the bits begin.
        EXPECT_EQ(info.fileSize, c.bitsOffset);
        EXPECT_EQ(info.isOS2, c.isOS2);
        EXPECT_EQ(info.biWidth, c.cols);
        EXPECT_EQ(info.biHeight, 2);
        EXPECT_EQ(info.biPlanes, 1);
        EXPECT_EQ(info.biSizeImage, 0u);
        EXPECT_EQ(f.globals.diskRowBytes, c.diskRowBytes);
        EXPECT_EQ(f.globals.lineBytes, c.lineBytes);
    }
}

TEST(SaveLayoutTest, ResolutionIsTheHostValueOver1665RoundedHalfUp) {
    struct Case {
        int32_t dotsPerInch;  // 16.16
        int32_t pixelsPerMetre;
    };
    // (value + 832) / 1665: the nearest whole number of 1665 units, which stand in for one pixel
    // per metre (65536 x 0.0254 = 1664.6). So the result may lie one below the nearest pixels
    // per metre: 96 dots per inch are 3779.53 pixels per metre and give 3779.
    const Case cases[] = {{72 << 16, 2834}, {300 << 16, 11808}, {0, 0}, {832, 0}, {833, 1}, {96 << 16, 3779}};
    const size_t count = sizeof cases / sizeof cases[0];
    for (size_t i = 0; i < count; ++i) {
        const Case& x = cases[i];
        // The vertical value comes from the next case, wrapping at the end, so that exchanged axes
        // show: 72 dots per inch across goes with 300 down.
        const Case& y = cases[(i + 1) % count];
        SCOPED_TRACE(x.dotsPerInch);
        WriterFixture f;
        f.host.block().mode = modeRGB;
        f.host.block().cols = 1;
        f.host.block().resX = x.dotsPerInch;
        f.host.block().resY = y.dotsPerInch;
        computeSaveLayout(&f.globals);
        EXPECT_EQ(f.info()->biXPelsPerMeter, x.pixelsPerMetre);
        EXPECT_EQ(f.info()->biYPelsPerMeter, y.pixelsPerMetre);
    }
}

TEST(SaveLayoutTest, AnUnknownModeChangesNothing) {
    // Values on either side of the modes 0 to 3 that the layout table uses.
    for (int16_t mode : {int16_t(4), int16_t(-1), int16_t(9)}) {
        SCOPED_TRACE(mode);
        WriterFixture f;
        f.host.block().mode = mode;
        f.host.block().cols = 8;
        f.info()->biBitCount = 8;
        f.info()->bitsOffset = 1234;
        f.globals.diskRowBytes = 55;
        f.globals.lineBytes = 66;
        f.globals.colorCount = 5;
        // A copy taken before the call, since the call works on the record in place.
        const BmpInfo before = *f.info();
        computeSaveLayout(&f.globals);
        EXPECT_EQ(f.globals.result, errBadParameters);
        EXPECT_EQ(std::memcmp(&before, f.info(), sizeof(BmpInfo)), 0);
        EXPECT_EQ(f.globals.diskRowBytes, 55);
        EXPECT_EQ(f.globals.lineBytes, 66);
        EXPECT_EQ(f.globals.colorCount, 5);
    }
}

}  // namespace
