// The header and palette writer: the bytes of both header kinds, the palette each image gets,
// the count of 0 for full palettes, and its failures.
#include <gtest/gtest.h>

#include <functional>

#include "TempFile.h"
#include "WriterFixture.h"
#include "base/ResultCodes.h"
#include "io/FilePrimitives.h"
#include "layout/SaveLayout.h"
#include "write/HeaderWriter.h"

namespace {

// The tests describe an image in a WriterFixture, let the layout be computed and the headers
// written, and compare the bytes of the closed file with expected ones. The layout has to be
// computed after the image is described and before writeHeaders runs. A table covers the palettes:
// each row sets up the fixture, and after the write the same fixture supplies the expected
// palette. The byte helpers do not check bounds, so the table test asserts the file size before it
// uses them.
uint32_t dwordAt(const Bytes& bytes, size_t at) {
    // The lower three bytes are promoted to int and still fit after their shifts. The top byte is
    // made unsigned first, because 0x80 or more shifted by 24 would not fit a 32-bit int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The range from at to at + count must lie inside bytes; a count of 0 gives an empty result.
Bytes slice(const Bytes& bytes, size_t at, size_t count) {
    return Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + count));
}

struct HeaderRun {
    int16_t result;
    Bytes file;
};

// Lays out and writes the headers of the fixture's image into a fresh file.
HeaderRun writeHeadersOf(WriterFixture& f) {
    TempFile file;
    // EXPECT is used here because the ASSERT macros return without a value and so do not compile
    // in a function that returns a HeaderRun.
    EXPECT_TRUE(f.host.openForWriting(file.path()));
    computeSaveLayout(&f.globals);
    const int16_t result = writeHeaders(&f.globals);
    // The writer reports its outcome twice, as return value and in the globals; the two must agree
    // on success and on failure.
    EXPECT_EQ(result, f.globals.result);
    f.host.closeFile();
    return HeaderRun{result, file.read()};
}

// The depth is a wish held in the record. A bitmap image is written with depth 1 although the
// default here asks for 24.
void image(WriterFixture& f, int16_t mode, int16_t cols, int16_t rows, uint8_t isOS2, uint16_t depthWanted = 24) {
    f.host.block().mode = mode;
    f.host.block().cols = cols;
    f.host.block().rows = rows;
    f.info()->isOS2 = isOS2;
    f.info()->biBitCount = depthWanted;
}

TEST(HeaderWriterTest, WindowsHeaderBytes) {
    WriterFixture f;
    image(f, modeRGB, 3, 2, 0);
    const HeaderRun run = writeHeadersOf(f);
    // The pixel offset is 14 bytes of file header plus 40 of info header, 54. The resolution 2834
    // is 0x0B12, stored as 12 0B.
    const Bytes expected = {
        'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,              // file header; bfSize is provisional
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,            // size, width, height, planes, depth
        0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x0B, 0, 0, 0x12, 0x0B, 0, 0,  // compression, image size, 2834 ppm
        0, 0, 0, 0, 0, 0, 0, 0,                                      // colours used and important
    };
    EXPECT_EQ(run.result, errNone);
    EXPECT_EQ(run.file, expected);
}

TEST(HeaderWriterTest, Os2HeaderBytes) {
    WriterFixture f;
    // A width of 300 is 0x012C, so both bytes of the 16-bit width field are exercised. The offset
    // is 14 + 12 + 2 * 3 = 32.
    image(f, modeBitmap, 300, 2, 1);
    const HeaderRun run = writeHeadersOf(f);
    const Bytes expected = {
        'B', 'M', 32, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,  // file header
        12, 0, 0, 0, 0x2C, 0x01, 2, 0, 1, 0, 1, 0,       // size, width, height, planes, depth
        0xFF, 0xFF, 0xFF, 0, 0, 0,                       // white, then black
    };
    EXPECT_EQ(run.result, errNone);
    EXPECT_EQ(run.file, expected);
}

struct PaletteCase {
    const char* name;
    std::function<void(WriterFixture&)> setUp;
    // No pixels are written in these tests, so this is also the length of the whole file.
    uint32_t bitsOffset;
    uint32_t colorsWritten;  // biClrUsed in the file
    std::function<Bytes(WriterFixture&)> palette;
};

// The host keeps one plane per colour, while the file wants blue, green, red for each entry.
// Windows entries have a fourth byte of 0, OS/2 entries stop at three.
Bytes hostEntries(WriterFixture& f, int count, int entryBytes) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(f.host.block().palette[paletteBlue][i]);
        bytes.push_back(f.host.block().palette[paletteGreen][i]);
        bytes.push_back(f.host.block().palette[paletteRed][i]);
        if (entryBytes == 4) {
            bytes.push_back(0);
        }
    }
    return bytes;
}

// The step must bring the last level to 255: 15 * 17 for 16 levels, 255 * 1 for 256.
Bytes greyRamp(int count, int step, int entryBytes) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c) {
            bytes.push_back(static_cast<uint8_t>(i * step));
        }
        if (entryBytes == 4) {
            bytes.push_back(0);
        }
    }
    return bytes;
}

// Ten entries in use: black, nine colours, then black filler.
void tenColours(WriterFixture& f) {
    f.colourEntries(1, 9);
    f.fillEntries(10, 255, 0, 0, 0);
    // Entry 0 is as black as the filler, yet it is expected in the file: the count of 10 covers
    // entries 0 to 9, and only the run at the end is dropped.
    f.setEntry(0, 0, 0, 0);
}

// The offsets follow from the entry count n: 54 + 4n for Windows and 26 + 3n for OS/2. For
// example, 10 entries give 94, and 256 give 1078 or 794.
const std::vector<PaletteCase> paletteCases = {
    {"Windows bitmap: white and black, count 0", [](WriterFixture& f) { image(f, modeBitmap, 8, 2, 0); }, 62, 0,
     [](WriterFixture&) { return Bytes{0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}; }},
    {"Windows grayscale: the 256-level ramp, count 0", [](WriterFixture& f) { image(f, modeGray, 8, 2, 0); }, 1078, 0,
     [](WriterFixture&) { return greyRamp(256, 1, 4); }},
    {"OS/2 grayscale: the ramp in three bytes", [](WriterFixture& f) { image(f, modeGray, 8, 2, 1); }, 794, 0,
     [](WriterFixture&) { return greyRamp(256, 1, 3); }},
    {"16 entries at 4 bits: all written, count 0",
     [](WriterFixture& f) {
         image(f, modeIndexed, 8, 2, 0, 4);
         f.colourEntries(0, 14);
         f.fillEntries(15, 255, 0, 0, 0);
     },
     118, 0, [](WriterFixture& f) { return hostEntries(f, 16, 4); }},
    {"10 entries kept at 8 bits: count 10",
     [](WriterFixture& f) {
         image(f, modeIndexed, 8, 2, 0, 8);
         tenColours(f);
     },
     94, 10, [](WriterFixture& f) { return hostEntries(f, 10, 4); }},
    {"OS/2, 10 entries at 4 bits: the 16 host entries as held",
     [](WriterFixture& f) {
         // The 12-byte OS/2 header has no field for a number of colours, so the palette keeps its
         // full length for the depth: 26 + 16 * 3 = 74.
         image(f, modeIndexed, 8, 2, 1, 4);
         tenColours(f);
     },
     74, 0, [](WriterFixture& f) { return hostEntries(f, 16, 3); }},
    {"OS/2, 10 entries kept at 8 bits: all 256 host entries",
     [](WriterFixture& f) {
         image(f, modeIndexed, 8, 2, 1, 8);
         tenColours(f);
     },
     794, 0, [](WriterFixture& f) { return hostEntries(f, 256, 3); }},
    {"all black at 4 bits: the 16-level ramp, not the black entries",
     [](WriterFixture& f) {
         image(f, modeIndexed, 8, 2, 0, 4);
         f.fillEntries(0, 255, 0, 0, 0);
     },
     118, 0, [](WriterFixture&) { return greyRamp(16, 17, 4); }},
    {"all white kept at 8 bits: the 256-level ramp",
     [](WriterFixture& f) {
         image(f, modeIndexed, 8, 2, 0, 8);
         // A palette of one repeated colour gives way to the ramp for white as well as for black,
         // so the rule is not tied to zero bytes.
         f.fillEntries(0, 255, 255, 255, 255);
     },
     1078, 0, [](WriterFixture&) { return greyRamp(256, 1, 4); }},
    {"RGB: no palette", [](WriterFixture& f) { image(f, modeRGB, 8, 2, 1); }, 26, 0,
     [](WriterFixture&) { return Bytes(); }},
};

TEST(HeaderWriterTest, ThePaletteOfEachImage) {
    for (const PaletteCase& c : paletteCases) {
        SCOPED_TRACE(c.name);
        WriterFixture f;
        c.setUp(f);
        const HeaderRun run = writeHeadersOf(f);
        EXPECT_EQ(run.result, errNone);
        // This must stop the case on a mismatch: with a file shorter than paletteAt, the unsigned
        // subtraction further down would wrap to a huge count.
        ASSERT_EQ(run.file.size(), c.bitsOffset);
        EXPECT_EQ(dwordAt(run.file, 2), c.bitsOffset);  // bfSize is bitsOffset until the file is complete
        EXPECT_EQ(dwordAt(run.file, 10), c.bitsOffset);
        const bool isOS2 = f.info()->isOS2 != 0;
        const size_t paletteAt = isOS2 ? 26 : 54;
        // These offsets belong to the 40-byte header. In an OS/2 file they fall into the palette,
        // or past the end when there is none.
        if (!isOS2) {
            EXPECT_EQ(dwordAt(run.file, 34), 0u);  // biSizeImage
            EXPECT_EQ(dwordAt(run.file, 46), c.colorsWritten);
            EXPECT_EQ(dwordAt(run.file, 50), c.colorsWritten);
            EXPECT_EQ(f.info()->biClrUsed, c.colorsWritten);  // the record keeps what was written
        }
        EXPECT_EQ(slice(run.file, paletteAt, run.file.size() - paletteAt), c.palette(f));
    }
}

TEST(HeaderWriterTest, TheLevelSeventeenEntryOfTheGreyRamp) {
    WriterFixture f;
    image(f, modeGray, 8, 2, 0);
    const HeaderRun run = writeHeadersOf(f);
    // Entry 17 starts at 54 + 68 = 122; its level 17 is 0x11 in all three colours.
    EXPECT_EQ(slice(run.file, 54 + 4 * 17, 4), (Bytes{0x11, 0x11, 0x11, 0x00}));
}

TEST(HeaderWriterTest, AWriteFailureInThePaletteIsReported) {
    WriterFixture f;
    image(f, modeGray, 8, 2, 0);
    // The limit lets the headers and exactly 100 palette entries through, 454 of the 1078 bytes,
    // so the failure falls inside the palette loop and not in the headers.
    f.host.faults.writeFailAt = 54 + 4 * 100;
    const HeaderRun run = writeHeadersOf(f);
    EXPECT_EQ(run.result, errWrite);
    EXPECT_EQ(run.file.size(), 54u + 4 * 100);
}

TEST(HeaderWriterTest, AFailedSeekWritesNothing) {
    WriterFixture f;
    image(f, modeRGB, 3, 2, 0);
    TempFile file;
    f.host.faults.seeksFail = true;
    ASSERT_TRUE(f.host.openForWriting(file.path()));
    computeSaveLayout(&f.globals);
    EXPECT_EQ(writeHeaders(&f.globals), errSeek);
    // The seek primitive returns its error without storing it, so writeHeaders itself has to put
    // errSeek into result.
    EXPECT_EQ(f.globals.result, errSeek);
    f.host.closeFile();
    EXPECT_TRUE(file.read().empty());
}

}  // namespace
