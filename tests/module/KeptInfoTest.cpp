// A BmpInfo record the host passes in keptInfo: ReadStart takes it as the file's description
// without looking at the headers, and tests it as it tests a probed one.
#include <gtest/gtest.h>

#include <cstring>

#include "BmpFiles.h"
#include "LoadedModule.h"
#include "ReadSupport.h"
#include "base/ResultCodes.h"
#include "format/BmpInfo.h"

namespace {

BmpInfo recordFor(uint16_t depth, int32_t width, int32_t height, uint32_t compression, uint32_t clrUsed,
                  int32_t paletteOffset, uint32_t bitsOffset) {
    BmpInfo info;
    std::memset(&info, 0, sizeof info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = depth;
    info.biCompression = compression;
    info.biClrUsed = clrUsed;
    info.biClrImportant = clrUsed;
    info.paletteOffset = paletteOffset;
    info.bitsOffset = bitsOffset;
    return info;
}

// Reads the file with the record in keptInfo; the host keeps the record's handle.
TestHost::ReadOutcome readWithRecord(TestHost& host, const Bytes& file, const BmpInfo& info) {
    TempFile temp(".bmp");
    temp.write(file);
    EXPECT_TRUE(host.openForReading(temp.path()));
    host.block().keptInfo = host.newHandle(sizeof(BmpInfo));
    std::memcpy(*host.block().keptInfo, &info, sizeof info);
    const TestHost::ReadOutcome outcome = readOpenFile(host);
    host.closeFile();
    return outcome;
}

// Bytes of no BMP file: a palette of 4-byte entries at 7 and 8-bit rows at 50.
Bytes headerlessFile(const std::vector<Rgb>& palette, const Bytes& rows) {
    Bytes file(50, 0xEE);
    for (size_t i = 0; i < palette.size(); ++i) {
        file[7 + 4 * i] = palette[i].b;
        file[8 + 4 * i] = palette[i].g;
        file[9 + 4 * i] = palette[i].r;
    }
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

TEST(KeptInfoTest, ARecordInPlaceIsTheFilesDescription) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    const std::vector<Rgb> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {0, 0, 0}};
    const Bytes rows = {1, 2, 3, 0, 3, 2, 1, 0};  // bottom row first
    TestHost host(entry);
    const TestHost::ReadOutcome outcome =
        readWithRecord(host, headerlessFile(palette, rows), recordFor(8, 3, 2, 0, 4, 7, 50));
    ASSERT_EQ(outcome.result, errNone);
    EXPECT_EQ(hostIndices(outcome.image), (std::vector<uint32_t>{3, 2, 1, 1, 2, 3}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outcome.image.palette[0][i], palette[i].r);
        EXPECT_EQ(outcome.image.palette[2][i], palette[i].b);
    }
    // The last entry read is black: the rest is filled with black.
    EXPECT_EQ(outcome.image.palette[1][200], 0);
    expectReadLeftClean(host, 2, 2);
}

// Without a colour count a 4-bit value v arrives as v x 17, spreading 0 to 15 over 0 to 255.
TEST(KeptInfoTest, FourBitValuesAreScaledWhenTheRecordCountsNoColours) {
    struct Case {
        const char* name;
        uint32_t compression;
        Bytes rows;
        std::vector<uint32_t> pixels;
    };
    const Case cases[] = {
        {"RLE4", 2, {0x05, 0x12, 0x00, 0x03, 0x12, 0x30, 0x00, 0x05, 0xAB, 0xCD, 0xE0, 0x00, 0x00, 0x01},
         {17, 34, 17, 34, 17, 17, 34, 51, 170, 187, 204, 221, 238, 0, 0, 0}},
        {"uncompressed", 0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
         {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(entry);
        std::memset(host.block().palette, 0x33, sizeof host.block().palette);
        const TestHost::ReadOutcome outcome =
            readWithRecord(host, headerlessFile({}, c.rows), recordFor(4, 16, 1, c.compression, 0, 7, 50));
        ASSERT_EQ(outcome.result, errNone);
        EXPECT_EQ(hostIndices(outcome.image), c.pixels);
        // No count, no palette read: the host's tables keep what they hold.
        EXPECT_EQ(outcome.image.palette[0][5], 0x33);
        expectReadLeftClean(host, 1, 1);
    }
}

TEST(KeptInfoTest, ARecordIsTestedAsAProbedOneIs) {
    struct Case {
        const char* name;
        BmpInfo info;
        int16_t expected;
        int allocateCalls;
    };
    const Case cases[] = {
        {"16 bits", recordFor(16, 2, 2, 0, 0, 7, 50), errCannotRead, 0},
        {"8 bits with RLE4", recordFor(8, 2, 2, 2, 4, 7, 50), errCannotRead, 0},
        {"24 bits with RLE8", recordFor(24, 2, 2, 1, 0, 7, 50), errCannotRead, 0},
        {"width 0", recordFor(8, 0, 2, 0, 4, 7, 50), errCannotRead, 0},
        {"width 40000", recordFor(8, 40000, 1, 1, 4, 7, 50), errCannotRead, 0},
        {"24-bit width 32768", recordFor(24, 32768, 1, 0, 0, 7, 50), errCannotRead, 0},
        {"height 40000", recordFor(8, 2, 40000, 1, 4, 7, 50), errCannotRead, 0},
        {"height -2147483648", recordFor(8, 2, INT32_MIN, 0, 4, 7, 50), errCannotRead, 0},
        {"top-down RLE8", recordFor(8, 2, -2, 1, 4, 7, 50), errCannotRead, 0},
        {"a palette no seek reaches", recordFor(8, 2, 2, 0, 4, -1, 50), errSeek, 0},
        {"rows no seek reaches", recordFor(8, 2, 2, 0, 4, 7, 0x80000000u), errSeek, 1},
        {"2^32 - 1 colours: 256 read, past the end", recordFor(8, 2, 2, 0, 0xFFFFFFFF, 7, 50), errRead, 0},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(entry);
        const TestHost::ReadOutcome outcome =
            readWithRecord(host, headerlessFile({{1, 2, 3}}, Bytes(8, 1)), c.info);
        EXPECT_EQ(outcome.result, c.expected);
        EXPECT_EQ(host.report().allocateCalls, c.allocateCalls);
        EXPECT_EQ(host.report().newHandleCalls, 1);  // the globals; no record is made
        expectReadLeftClean(host, 0, 0);
    }
}

}  // namespace
