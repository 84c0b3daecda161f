// What ReadStart makes of a file's headers, through the loaded module: the size limits, the
// stripe sizes, the header sizes it reads and where their palettes lie, the palette rules
// (1-bit order and inversion, the fill, counts above 256), the resolution and the host's
// mode mask.
#include <gtest/gtest.h>

#include <cstring>

#include "BmpFiles.h"
#include "LoadedModule.h"
#include "ReadSupport.h"
#include "base/ResultCodes.h"
#include "format/BmpInfo.h"

namespace {

// Greys fall from 255, entry i holding 255 - i: two entries are 255 and 254, sixteen end at 240,
// and 256 end in black. The lighter colour comes first, so a 1-bit file with this palette keeps
// its bits as they are. More than 256 entries would wrap the byte.
std::vector<Rgb> greyPalette(int entries) {
    std::vector<Rgb> palette;
    for (int i = 0; i < entries; ++i) {
        const uint8_t v = static_cast<uint8_t>(255 - i);
        palette.push_back(Rgb{v, v, v});
    }
    return palette;
}

// The host's palette lies in three planes, channel first and index second; this gathers entry i
// into one colour that can be compared with the file's.
Rgb deliveredEntry(const HostImage& image, int i) {
    return Rgb{image.palette[0][i], image.palette[1][i], image.palette[2][i]};
}

// In RLE data a 0 followed by a 1 ends the bitmap, so these two bytes are a complete code stream
// for an image of any size without coding a single pixel.
const Bytes endOfBitmap = {0, 1};

// The rows a host is told of a height, for heights the module reads.
int32_t rowsOf(int32_t height) {
    // The negation is done in 64 bits because -INT32_MIN does not fit in 32; a height of -32767
    // gives 32767 rows.
    return height < 0 ? static_cast<int32_t>(-static_cast<int64_t>(height)) : height;
}

// Each case is read by a host of its own. Both sides may reach 32767, whatever the depth and row
// order, and a row longer than 64 KiB is no reason to refuse.
TEST(ReadHeaderTest, SizeLimitsAdmitTheLargestImagesAndRefuseBeyond) {
    struct Case {
        const char* name;
        uint32_t headerSize;
        uint16_t depth;
        int32_t width;
        int32_t height;
        uint32_t compression;
        int16_t expected;
        // Bytes from one stripe row to the next, padded to a multiple of 4. Pixels of 4 bits take
        // a whole byte there, so 32767 of them give 32768 and not the 16384 of a packed row.
        int32_t lineStep;  // when read
    };
    // The width -1431655765 times 24 bits is 8 modulo 2^32, so a row size worked out in 32 bits
    // would look like a tiny valid row; the width itself has to be refused. OS/2 sizes are 16-bit
    // fields, where 65535 must not pass as a size either.
    const Case cases[] = {
        {"24-bit 21844 wide: 65532-byte rows", 40, 24, 21844, 1, 0, errNone, 65532},
        {"24-bit 21845 wide: 65536-byte rows", 40, 24, 21845, 1, 0, errNone, 65536},
        {"24-bit 32767 wide: 98304-byte rows", 40, 24, 32767, 1, 0, errNone, 98304},
        {"24-bit 32768 wide", 40, 24, 32768, 1, 0, errCannotRead, 0},
        {"8-bit 32767 wide", 40, 8, 32767, 1, 1, errNone, 32768},
        {"8-bit 32768 wide", 40, 8, 32768, 1, 1, errCannotRead, 0},
        {"1-bit 32767 wide", 40, 1, 32767, 1, 0, errNone, 4096},
        {"4-bit 32767 wide", 40, 4, 32767, 1, 2, errNone, 32768},
        {"height 32767", 40, 8, 1, 32767, 1, errNone, 4},
        {"height 32768", 40, 8, 1, 32768, 1, errCannotRead, 0},
        {"top-down height 32767", 40, 1, 1, -32767, 0, errNone, 4},
        {"top-down height 32768", 40, 1, 1, -32768, 0, errCannotRead, 0},
        {"height -2147483648", 40, 1, 1, INT32_MIN, 0, errCannotRead, 0},
        {"OS/2 32768 wide", 12, 1, 32768, 1, 0, errCannotRead, 0},
        {"OS/2 65535 wide", 12, 1, 65535, 1, 0, errCannotRead, 0},
        {"OS/2 40000 high", 12, 1, 1, 40000, 0, errCannotRead, 0},
        {"width 0", 40, 8, 0, 1, 0, errCannotRead, 0},
        {"width -1", 40, 8, -1, 1, 0, errCannotRead, 0},
        {"width -2147483648", 40, 24, INT32_MIN, 1, 0, errCannotRead, 0},
        {"width that wraps the row size", 40, 24, -1431655765, 1, 0, errCannotRead, 0},
        {"top-down RLE8", 40, 8, 4, -2, 1, errCannotRead, 0},
        {"top-down RLE4", 40, 4, 4, -2, 2, errCannotRead, 0},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFields fields;
        fields.headerSize = c.headerSize;
        fields.width = c.width;
        fields.height = c.height;
        fields.bitCount = c.depth;
        fields.compression = c.compression;
        Bytes data = endOfBitmap;
        // An uncompressed image needs its rows in the file, or the read would end with errRead.
        // lineStep can serve as the file's row size because the uncompressed cases that are read
        // have 1 or 24 bits; an uncompressed 4-bit case would need a size of its own, as its
        // stripe rows are wider than its file rows.
        if (c.compression == 0 && c.expected == errNone) {
            data.assign(static_cast<size_t>(c.lineStep) * static_cast<size_t>(rowsOf(c.height)), 0);
        }
        // A full palette for the depth, so that a refusal comes from the size under test and not
        // from a short palette.
        const int entries = c.depth == 24 ? 0 : 1 << c.depth;
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = readBytes(host, makeBmp(fields, greyPalette(entries), data));
        EXPECT_EQ(outcome.result, c.expected);
        if (c.expected == errNone) {
            EXPECT_EQ(host.block().lineStep, c.lineStep);
            EXPECT_EQ(outcome.image.cols, c.width);
            EXPECT_EQ(outcome.image.rows, rowsOf(c.height));
        } else {
            // The size has to be refused before a buffer is asked for, not by an allocation that
            // fails.
            EXPECT_EQ(host.report().allocateCalls, 0);
        }
        // After a refusal the host must have been told of no rows at all; otherwise it was told
        // the height without its sign.
        expectReadLeftClean(host, c.expected == errNone ? rowsOf(c.height) : 0);
    }
}

// A stripe holds as many whole rows as fit 64 KiB, and one row when a row is longer, however
// many rows the image has.
TEST(ReadHeaderTest, StripesHoldWholeRowsUpTo64KBOrOneLongerRow) {
    // The expected numbers follow from lineStep: rows a stripe = 65536 / lineStep rounded down,
    // but at least 1 and at most the image's height. The stripe takes that many rows times
    // lineStep, and the first band starts that many rows above the bottom.
    struct Case {
        const char* name;
        uint16_t depth;
        int32_t width;
        int32_t height;
        uint32_t compression;
        int32_t lineStep;
        int16_t firstBandTop;
        int64_t bufferBytes;  // stripe, and pack buffer for uncompressed 4 bits
        int buffers;
    };
    // For 300-byte rows 65536 / 300 gives 218, so the first band of 1000 rows starts at 782. Five
    // 4-bit pixels take 8 bytes in the stripe but 3 bytes, padded to 4, in the file: 3 * 8 + 4 =
    // 28 bytes in two buffers. A row of 98304 bytes exceeds the limit and still gets a stripe of
    // one row.
    const Case cases[] = {
        {"24-bit 100x1000: 218 rows a stripe", 24, 100, 1000, 0, 300, 1000 - 218, 218 * 300, 1},
        {"24-bit 100x10: the whole image", 24, 100, 10, 0, 300, 0, 10 * 300, 1},
        {"4-bit 5 wide: 8-byte stripe rows and a 4-byte pack buffer", 4, 5, 3, 0, 8, 0, 3 * 8 + 4, 2},
        {"RLE4 5 wide: no pack buffer", 4, 5, 3, 2, 8, 0, 3 * 8, 1},
        {"1-bit 9 wide", 1, 9, 2, 0, 4, 0, 2 * 4, 1},
        {"8-bit 3 wide", 8, 3, 2, 0, 4, 0, 2 * 4, 1},
        {"24-bit 21845x40: one row of 65536 bytes", 24, 21845, 40, 0, 65536, 39, 65536, 1},
        {"24-bit 32767x5: one row of 98304 bytes", 24, 32767, 5, 0, 98304, 4, 98304, 1},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileImage image = randomImage(c.depth, c.width, c.height, 3, true);
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = readBytes(host, makeImageFile(image, 40, false, c.compression));
        ASSERT_EQ(outcome.result, errNone);
        EXPECT_EQ(hostColours(outcome.image), fileColours(image));
        const HostReport report = host.report();
        EXPECT_EQ(host.block().lineStep, c.lineStep);
        // The second buffer is asked for only by uncompressed 4-bit files, whose packed rows are
        // read there before they are spread out.
        EXPECT_EQ(report.allocateCalls, c.buffers);
        // The peak counts the buffers held at the same time, so for the 4-bit case it is the
        // stripe and the pack buffer together.
        EXPECT_EQ(report.peakBufferBytes, c.bufferBytes);
        // Area 0 is the empty one left by ReadStart, so the first band is area 1. The assertion
        // guards the indexing below.
        ASSERT_GE(report.areas.size(), 2u);
        EXPECT_EQ(report.areas[1].top, c.firstBandTop);
        // Bands start at the bottom of the image, so the first one ends at the full height.
        EXPECT_EQ(report.areas[1].bottom, c.height);
        expectReadLeftClean(host, c.height, c.height);
    }
}

// A height of 0 is accepted, unlike a width of 0. A read takes one continue call per band and a
// last one that finds nothing left; without bands only that last call remains.
TEST(ReadHeaderTest, AnImageWithoutRowsEndsAtTheFirstContinue) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    BmpFields fields;
    fields.width = 100;
    fields.height = 0;
    fields.bitCount = 24;
    TestHost host(entry);
    const TestHost::ReadOutcome outcome = readBytes(host, makeBmp(fields, {}, {}));
    EXPECT_EQ(outcome.result, errNone);
    EXPECT_EQ(outcome.image.rows, 0);
    EXPECT_EQ(outcome.continueCalls, 1);
    const HostReport report = host.report();
    EXPECT_EQ(report.peakBufferBytes, 300);  // one row, the least a stripe holds
    // The host is asked about a cancel once for each row, so without rows it is not asked.
    EXPECT_EQ(report.testAbortCalls, 0);
    expectReadLeftClean(host, 0, 0);
}

// Sizes of 40 and more are Windows headers read for their first 40 bytes; the palette follows
// the whole header.
TEST(ReadHeaderTest, ThePaletteFollowsTheImageHeaderWhateverItsSize) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    // 12 is the OS/2 header and the others take the Windows path. 200 matches no common header,
    // which shows that the size field itself places the palette and not a list of known sizes.
    for (uint32_t headerSize : {12u, 40u, 52u, 56u, 64u, 108u, 124u, 200u}) {
        SCOPED_TRACE(headerSize);
        // The header size doubles as the seed, so each size gets an image of its own.
        FileImage image = randomImage(8, 3, 2, headerSize);
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = readBytes(host, makeImageFile(image, headerSize));
        ASSERT_EQ(outcome.result, errNone);
        EXPECT_EQ(hostColours(outcome.image), fileColours(image));
        // keptInfo is a handle, a pointer to the pointer to the record, hence the dereference
        // before the cast.
        const BmpInfo* info = static_cast<const BmpInfo*>(*host.block().keptInfo);
        // The file header takes 14 bytes, so the palette of an OS/2 file starts at 26 and that of
        // a 124-byte header at 138.
        EXPECT_EQ(info->paletteOffset, static_cast<int32_t>(14 + headerSize));
        EXPECT_EQ(info->isOS2, headerSize == 12 ? 1 : 0);
    }
}

// Rows come from bfOffBits whatever lies between the palette and there; bfOffBits at the
// very end of the file passes the probe, and the rows are then missing.
TEST(ReadHeaderTest, RowsAreReadFromTheBitsOffset) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    const FileImage image = randomImage(8, 3, 2, 9);
    Bytes file = makeImageFile(image);
    // File header, image header and 256 palette entries of 4 bytes: 1078, where the rows start as
    // long as nothing lies in between.
    const size_t bitsOffset = 14 + 40 + 256 * 4;
    // Ten filler bytes push the rows to 1088. A reader that went straight on from the palette
    // would take 0xAB for pixels and deliver other colours.
    file.insert(file.begin() + bitsOffset, 10, 0xAB);
    putDword(file, 10, static_cast<uint32_t>(bitsOffset + 10));
    {
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = readBytes(host, file);
        ASSERT_EQ(outcome.result, errNone);
        EXPECT_EQ(hostColours(outcome.image), fileColours(image));
    }
    // This cuts off filler and rows alike, and bfOffBits then equals the file's length: the
    // largest value that is not refused outright.
    file.resize(bitsOffset);
    putDword(file, 10, static_cast<uint32_t>(bitsOffset));
    TestHost host(entry);
    EXPECT_EQ(readBytes(host, file).result, errRead);
    // The stripe was already allocated when the rows turned out to be missing, so this path also
    // has a buffer to give back.
    EXPECT_EQ(host.report().allocateCalls, 1);
    expectReadLeftClean(host, 2);
}

// The host always gets the lighter colour first; the row bits are complemented with it.
TEST(ReadHeaderTest, BitmapPalettesArriveLightFirstWithTheirBitsInverted) {
    // swapped tells whether the entries must trade places. Only a second entry that is strictly
    // lighter causes it; a tie keeps the file's order.
    struct Case {
        const char* name;
        Rgb entry0;
        Rgb entry1;
        bool swapped;
    };
    // Lightness is compared by the sum of the three channels: dark blue has 100 and light red 300,
    // so they swap, while pure red and pure blue have 255 each and stay.
    const Case cases[] = {
        {"black, white", {0, 0, 0}, {255, 255, 255}, true},
        {"white, black", {255, 255, 255}, {0, 0, 0}, false},
        {"two equal greys", {128, 128, 128}, {128, 128, 128}, false},
        {"equal sums of other colours", {255, 0, 0}, {0, 0, 255}, false},
        {"dark blue, light red", {0, 0, 100}, {200, 50, 50}, true},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFields fields;
        fields.width = 8;
        fields.height = 1;
        fields.bitCount = 1;
        TestHost host(entry);
        // In 0xF0 the first four pixels use entry 1 and the last four entry 0. When the entries
        // trade places the byte must become 0x0F, or the picture would turn into its negative. The
        // three zeros pad the row to 4 bytes.
        const TestHost::ReadOutcome outcome = readBytes(host, makeBmp(fields, {c.entry0, c.entry1}, {0xF0, 0, 0, 0}));
        ASSERT_EQ(outcome.result, errNone);
        EXPECT_EQ(outcome.image.mode, modeBitmap);
        EXPECT_EQ(deliveredEntry(outcome.image, 0), c.swapped ? c.entry1 : c.entry0);
        EXPECT_EQ(deliveredEntry(outcome.image, 1), c.swapped ? c.entry0 : c.entry1);
        ASSERT_EQ(outcome.image.pixels.size(), 1u);
        EXPECT_EQ(outcome.image.pixels[0], c.swapped ? 0x0F : 0xF0);
    }
}

// Entries past the file's count take one grey: black after a black last entry, else white.
// Counts above 256 read the first 256 entries; 24-bit files leave the host's tables alone.
TEST(ReadHeaderTest, PalettesAreReadAndFilledToTheirCount) {
    // readEntries is how many entries come from the file and fill the grey of the rest. The kept
    // fields are what the record holds afterwards: a count of 0 becomes the full number for the
    // depth, any other count stays as the file has it, even above 256, and 24 bits give 0.
    struct Case {
        const char* name;
        uint16_t depth;
        uint32_t headerSize;
        uint32_t clrUsed;
        uint32_t clrImportant;
        std::vector<Rgb> palette;  // in the file
        int readEntries;
        uint8_t fill;
        uint32_t keptClrUsed;
        uint32_t keptClrImportant;
    };
    // Greys from 255 down to 245 and then black, so only the last entry decides the fill: the
    // plain palette of 12 ends at 244 and is filled with white.
    std::vector<Rgb> twelveEndingBlack = greyPalette(11);
    twelveEndingBlack.push_back(Rgb{0, 0, 0});
    const Case cases[] = {
        {"8-bit, count 0: all 256", 8, 40, 0, 0, greyPalette(256), 256, 0, 256, 256},
        {"8-bit, count 12", 8, 40, 12, 0, greyPalette(12), 12, 255, 12, 0},
        {"8-bit, count 12 ending in black", 8, 40, 12, 5, twelveEndingBlack, 12, 0, 12, 5},
        {"8-bit, count 300", 8, 40, 300, 0, greyPalette(256), 256, 0, 300, 0},
        {"8-bit, count 2^32 - 1", 8, 40, 0xFFFFFFFF, 0, greyPalette(256), 256, 0, 0xFFFFFFFF, 0},
        {"1-bit white, dark grey", 1, 40, 0, 0, {{255, 255, 255}, {40, 40, 40}}, 2, 255, 2, 2},
        {"4-bit OS/2: the full 16", 4, 12, 0, 0, greyPalette(16), 16, 255, 16, 16},
        {"8-bit OS/2: the full 256", 8, 12, 0, 0, greyPalette(256), 256, 0, 256, 256},
        {"24-bit with a count: no palette", 24, 40, 7, 7, {}, 0, 0, 0, 0},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFields fields;
        fields.headerSize = c.headerSize;
        fields.width = 2;
        fields.height = 1;
        fields.bitCount = c.depth;
        fields.clrUsed = c.clrUsed;
        fields.clrImportant = c.clrImportant;
        TestHost host(entry);
        // 0x5A is neither the black nor the white of a fill, so an entry the module left alone can
        // be told from one it wrote.
        std::memset(host.block().palette, 0x5A, sizeof host.block().palette);
        // Eight bytes cover the longest row here: two 24-bit pixels take 6 bytes, padded to 8.
        const TestHost::ReadOutcome outcome = readBytes(host, makeBmp(fields, c.palette, Bytes(8, 0)));
        ASSERT_EQ(outcome.result, errNone);
        for (int i = 0; i < 256; ++i) {
            SCOPED_TRACE(i);
            // The file's entries come first in this choice. The 24-bit case has readEntries 0, so
            // its empty palette is not indexed.
            const Rgb expected = i < c.readEntries ? c.palette[i]
                                 : c.depth == 24   ? Rgb{0x5A, 0x5A, 0x5A}
                                                   : Rgb{c.fill, c.fill, c.fill};
            ASSERT_EQ(deliveredEntry(outcome.image, i), expected);
        }
        const BmpInfo* info = static_cast<const BmpInfo*>(*host.block().keptInfo);
        EXPECT_EQ(info->biClrUsed, c.keptClrUsed);
        EXPECT_EQ(info->biClrImportant, c.keptClrImportant);
    }
}

// Pixels per metre become 16.16 dots per inch on a grid of 8192; without them the host's own
// value is kept, moved to that grid.
TEST(ReadHeaderTest, ResolutionsArriveOnTheEighthDotGrid) {
    // The host values are set before the read and the res values expected after it. The first case
    // starts from 1 dpi on both axes, which the file's own resolution must replace.
    struct Case {
        const char* name;
        uint32_t headerSize;
        int32_t xPelsPerMeter;
        int32_t yPelsPerMeter;
        int32_t hostResX;
        int32_t hostResY;
        int32_t resX;
        int32_t resY;
    };
    // 2835 * 1665 = 4720275, which is 576.2 steps of 8192; it rounds to 576 steps, exactly 72 <<
    // 16. Without a resolution in the file the host's value is rounded the same way, with halves
    // going up: 4096 becomes 8192 and 4095 becomes 0.
    const Case cases[] = {
        // 11811 per metre is 299.9994 dpi; times 1665 it lands on the next eighth above 300.
        {"72 and 300 dpi", 40, 2835, 11811, 1 << 16, 1 << 16, 72 << 16, (300 << 16) + 8192},
        {"96 dpi", 40, 3780, 3780, 0, 0, 96 << 16, 96 << 16},
        {"none: the host's values on the grid", 40, 0, 0, (72 << 16) + 5000, 4095, (72 << 16) + 8192, 0},
        {"OS/2: none", 12, 0, 0, (150 << 16) + 4096, (150 << 16) + 4095, (150 << 16) + 8192, 150 << 16},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFields fields;
        fields.headerSize = c.headerSize;
        fields.bitCount = 24;
        fields.xPelsPerMeter = c.xPelsPerMeter;
        fields.yPelsPerMeter = c.yPelsPerMeter;
        TempFile temp(".bmp");
        temp.write(makeBmp(fields, {}, Bytes(4, 0)));
        TestHost host(entry);
        // Opening and reading are separate steps here, because the host's own resolution has to be
        // in place before ReadStart runs.
        ASSERT_TRUE(host.openForReading(temp.path()));
        host.block().resX = c.hostResX;
        host.block().resY = c.hostResY;
        const TestHost::ReadOutcome outcome = readOpenFile(host);
        // The file is closed before the result is asserted, since a failed assertion leaves the
        // test at once.
        host.closeFile();
        ASSERT_EQ(outcome.result, errNone);
        EXPECT_EQ(host.block().resX, c.resX);
        EXPECT_EQ(host.block().resY, c.resY);
    }
}

TEST(ReadHeaderTest, AModeTheHostDoesNotAcceptIsRefusedAfterTheDescription) {
    // modeMask has one bit for each mode, at the position of the mode's number. mode is what the
    // file's depth must be described as, whether or not the host accepts it.
    struct Case {
        uint16_t depth;
        int16_t modeMask;
        int16_t mode;
        int16_t expected;
    };
    // 0x0E lacks bit 0 and 0x0B lacks bit 2, the bits of the modes these files need, while other
    // modes stay allowed: a mask that is merely not zero must not be enough.
    const Case cases[] = {
        {8, 1 << modeRGB, modeIndexed, errBadParameters},   {24, 1 << modeIndexed, modeRGB, errBadParameters},
        {1, 0x0E, modeBitmap, errBadParameters},            {4, 0x0B, modeIndexed, errBadParameters},
        {1, 1 << modeBitmap, modeBitmap, errNone},          {4, 1 << modeIndexed, modeIndexed, errNone},
        {8, 1 << modeIndexed, modeIndexed, errNone},        {24, 1 << modeRGB, modeRGB, errNone},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " bits, mask " << c.modeMask);
        const FileImage image = randomImage(c.depth, 3, 2, 11);
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = readBytes(host, makeImageFile(image), c.modeMask);
        EXPECT_EQ(outcome.result, c.expected);
        // The description is made either way.
        EXPECT_EQ(host.block().mode, c.mode);
        EXPECT_EQ(host.block().rows, 2);
        EXPECT_EQ(host.block().cols, 3);
        if (c.expected != errNone) {
            // The mask is checked before the stripe is asked for.
            EXPECT_EQ(host.report().allocateCalls, 0);
        }
        // Two rows were described in both outcomes, but pixels arrive only when the mode is
        // accepted.
        expectReadLeftClean(host, 2, c.expected == errNone ? 2 : 0);
    }
}

}  // namespace
