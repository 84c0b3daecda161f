// The estimate and write phases through the loaded module: predictions, bands, the fill of
// raw rows, values a 4-bit row cannot hold, and the start phases' refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "BmpFileCheck.h"
#include "SaveFixtures.h"
#include "base/Phases.h"
#include "base/ResultCodes.h"

namespace {

struct EstimateCase {
    const char* kind;
    HostImage image;
    int32_t estimate;
    int continueCalls;
};

HostImage grayRows(int16_t cols, const std::vector<std::vector<uint8_t>>& fileRows) {
    HostImage image = HostImage::make(modeGray, cols, static_cast<int16_t>(fileRows.size()));
    for (size_t i = 0; i < fileRows.size(); ++i) {
        // File rows run bottom up, the host's rows top down.
        std::memcpy(image.pixels.data() + (fileRows.size() - 1 - i) * cols, fileRows[i].data(), cols);
    }
    return image;
}

TEST(SavePhasesTest, Estimates) {
    const EstimateCase cases[] = {
        {"RGB, Windows", HostImage::make(modeRGB, 3, 2), 78, 0},
        {"bitmap, Windows", HostImage::make(modeBitmap, 8, 8), 94, 0},
        {"grayscale, RLE8",
         grayRows(12, {{0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 0},
                       std::vector<uint8_t>(12, 0),
                       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6},
                       {1, 2, 3, 3, 3, 3, 3, 4, 5, 6, 0, 0}}),
         1078 + 32, 1},
        {"grayscale, RLE8", HostImage::make(modeGray, 40, 7), 1078 + 2, 1},
    };
    for (const EstimateCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.estimate));
        TestHost host(loadedEntryPoint());
        host.setScripting(0, itemsFor(kindNamed(c.kind)));
        TempFile file(".bmp");
        const TestHost::SaveOutcome outcome = host.saveFile(file.path(), c.image);
        ASSERT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.estimate.minFileBytes, c.estimate);
        EXPECT_EQ(outcome.estimate.maxFileBytes, c.estimate);
        // One band holds every row: one continue call, which also finds no row left.
        EXPECT_EQ(outcome.estimate.continueCalls, c.continueCalls);
        const Bytes bytes = file.read();
        EXPECT_EQ(static_cast<int32_t>(bytes.size()), roundUpTo4(c.estimate));
        EXPECT_EQ(littleEndian32(bytes, 2), bytes.size());
    }
}

TEST(SavePhasesTest, BandsRunFromTheBottomUp) {
    // 7300 RGB pixels make rows of 21900 bytes: the 64 KB stripe holds two of them.
    struct Case {
        const char* kind;
        HostImage image;
    };
    const Case cases[] = {
        {"RGB, Windows", HostImage::make(modeRGB, 7300, 5)},
        {"grayscale, RLE8", HostImage::make(modeGray, 21900, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TestHost host(loadedEntryPoint());
        host.setScripting(0, itemsFor(kindNamed(c.kind)));
        ASSERT_EQ(host.runOptions(c.image), 0);
        host.resetCounters();
        TempFile file(".bmp");
        ASSERT_EQ(host.writeFile(file.path(), c.image), 0);
        const HostReport report = host.report();
        ASSERT_EQ(report.areas.size(), 3u);
        const int16_t bands[3][2] = {{3, 5}, {1, 3}, {0, 1}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(report.areas[i].top, bands[i][0]) << i;
            EXPECT_EQ(report.areas[i].bottom, bands[i][1]) << i;
            EXPECT_EQ(report.areas[i].left, 0) << i;
            EXPECT_EQ(report.areas[i].right, c.image.cols) << i;
        }
        ASSERT_EQ(report.progress.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(report.progress[i], std::make_pair(i + 1, 5));
        }
        EXPECT_EQ(report.testAbortCalls, 5);
        EXPECT_EQ(report.peakBufferBytes, 2 * c.image.rowBytes());
    }
}

// Drives a write by hand, filling the whole stripe (fill bytes included) with one byte value
// before each band, as a host that leaves stale bytes past its rows would.
Bytes writeWithStripesFilled(const SaveKind& kind, const HostImage& image, uint8_t value) {
    TestHost host(loadedEntryPoint());
    host.setScripting(0, itemsFor(kind));
    EXPECT_EQ(host.runOptions(image), 0);
    TempFile file(".bmp");
    EXPECT_TRUE(host.openForWriting(file.path()));
    EXPECT_EQ(host.call(13), 0);
    EXPECT_EQ(host.call(14), 0);
    while (host.block().pixels != nullptr) {
        const ImageArea area = host.block().area;
        std::memset(host.block().pixels, value, static_cast<size_t>(host.block().lineStep) * (area.bottom - area.top));
        EXPECT_EQ(host.call(15), 0);
    }
    EXPECT_EQ(host.call(16), 0);
    host.closeFile();
    EXPECT_EQ(host.report().liveBuffers, 0);
    return file.read();
}

TEST(SavePhasesTest, RawRowsCarryZeroFillWhateverTheStripeHolds) {
    struct Case {
        const char* kind;
        int16_t mode;
        int16_t cols;
        uint8_t stripeValue;
        Bytes row;  // as written
    };
    const Case cases[] = {
        {"bitmap, Windows", modeBitmap, 13, 0xFF, {0xFF, 0xF8, 0x00, 0x00}},
        {"grayscale, Windows", modeGray, 5, 0xFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}},
        {"RGB, Windows", modeRGB, 3, 0xFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}},
        {"12 colours, Windows", modeIndexed, 5, 0x0B, {0xBB, 0xBB, 0xB0, 0x00}},
        {"12 colours, Windows", modeIndexed, 4, 0x0B, {0xBB, 0xBB, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ", " + std::to_string(c.cols) + " wide");
        const SaveKind& kind = kindNamed(c.kind);
        const HostImage image = makeImage(kind, c.cols, 3, 1);
        const Bytes bytes = writeWithStripesFilled(kind, image, c.stripeValue);
        const uint32_t bitsOffset = littleEndian32(bytes, 10);
        ASSERT_EQ(static_cast<int32_t>(bytes.size()), roundUpTo4(static_cast<int32_t>(bitsOffset + 3 * c.row.size())));
        for (int row = 0; row < 3; ++row) {
            const Bytes written(bytes.begin() + bitsOffset + row * c.row.size(),
                                bytes.begin() + bitsOffset + (row + 1) * c.row.size());
            EXPECT_EQ(written, c.row) << "file row " << row;
        }
    }
}

TEST(SavePhasesTest, FourBitValuesAboveFifteenBecomeTheFirstBlackEntry) {
    // Entries 1 to 9 in colour, 10 the first black; index 20 is black filler, written as 10.
    SaveKind kind = kindNamed("12 colours, Windows");
    kind.colors = 10;
    HostImage image = makeImage(kind, 5, 2, 4);
    image.palette[0][0] = 200;
    image.pixels = {1, 20, 3, 20, 20, 20, 2, 9, 0, 20};
    const Bytes bytes = savedBytes(kind, image);
    ASSERT_GE(bytes.size(), 14u) << "no file header";
    const uint32_t bitsOffset = littleEndian32(bytes, 10);
    ASSERT_EQ(bitsOffset, 54u + 4 * 11);
    EXPECT_EQ(Bytes(bytes.begin() + bitsOffset, bytes.end()),
              (Bytes{0xA2, 0x90, 0xA0, 0x00, 0x1A, 0x3A, 0xA0, 0x00, 0x00, 0x00}));  // two rows, then the end fill
}

// Rows long enough to be packed 32 pixels at a time: a value that needs the substitute at the
// first, inner or last pixel of a step, or in the bytes after the steps, costs no other pixel.
TEST(SavePhasesTest, FourBitValuesAboveFifteenInLongRows) {
    SaveKind kind = kindNamed("12 colours, Windows");
    kind.colors = 10;
    const int16_t cols = 70;
    const int outside[] = {-1, 0, 15, 31, 32, 63, 64, 69};  // -1: none
    const uint8_t values[] = {16, 0x80, 0xFF};
    for (int column : outside) {
        for (uint8_t value : values) {
            SCOPED_TRACE(testing::Message() << "column " << column << ", value " << int(value));
            HostImage image = makeImage(kind, cols, 1, 4);
            image.palette[0][0] = 200;
            for (int c = 0; c < cols; ++c) {
                image.pixels[c] = static_cast<uint8_t>(c * 7 % 10);
            }
            if (column >= 0) {
                image.pixels[column] = value;
            }
            Bytes expected((cols / 2 + 3) / 4 * 4, 0);
            for (int c = 0; c < cols; ++c) {
                const uint8_t packed = c == column ? 10 : image.pixels[c];
                expected[c / 2] = static_cast<uint8_t>(expected[c / 2] | (c % 2 == 0 ? packed << 4 : packed));
            }
            const Bytes bytes = savedBytes(kind, image);
            ASSERT_GE(bytes.size(), 14u) << "no file header";
            const uint32_t bitsOffset = littleEndian32(bytes, 10);
            ASSERT_EQ(bytes.size(), bitsOffset + expected.size() + 2);  // the end fill
            EXPECT_EQ(Bytes(bytes.begin() + bitsOffset, bytes.begin() + bitsOffset + expected.size()), expected);
        }
    }
}

TEST(SavePhasesTest, StartPhasesWithoutARecordMakeOne) {
    // No options family ran: the zeroed record asks for 24 bits, Windows, no compression.
    const HostImage image = makeImage(kindNamed("RGB, Windows"), 6, 3, 2);
    TestHost host(loadedEntryPoint());
    TestHost::EstimateOutcome estimate = host.runEstimate(image);
    EXPECT_EQ(estimate.result, 0);
    EXPECT_EQ(estimate.minFileBytes, 54 + 3 * 20);
    EXPECT_NE(host.block().keptInfo, nullptr);

    host.newDocument();
    TempFile file(".bmp");
    ASSERT_EQ(host.writeFile(file.path(), image), 0);
    const DecodedBmp decoded = decodeWrittenBmp(file.read());
    EXPECT_TRUE(decoded.problems.empty()) << problemText(decoded);
    EXPECT_EQ(decoded.depth, 24);
    EXPECT_FALSE(decoded.isOS2);
    EXPECT_TRUE(decoded.rgb == hostImageRgb(image));
}

TEST(SavePhasesTest, StartPhasesWithoutRecordMemoryStop) {
    TestHost host(loadedEntryPoint());
    ASSERT_EQ(host.call(9), 0);  // the globals exist; the next newHandle is the record's
    host.faults.newHandleFailAt = host.report().newHandleCalls + 1;
    EXPECT_EQ(host.runEstimate(HostImage::make(modeRGB, 4, 4)).result, errNoMemory);
    EXPECT_EQ(host.block().keptInfo, nullptr);
    host.faults.newHandleFailAt = host.report().newHandleCalls + 1;
    TempFile file(".bmp");
    EXPECT_EQ(host.writeFile(file.path(), HostImage::make(modeRGB, 4, 4)), errNoMemory);
    EXPECT_TRUE(file.read().empty());
    EXPECT_EQ(host.report().allocateCalls, 0);
}

// The host's 16-bit sizes reach the record sign-extended: -5 columns or -1 rows read as 65531
// or 65535 would be saved.
TEST(SavePhasesTest, ImagesWithoutColumnsOrWithNegativeHeightsAreRefused) {
    struct Case {
        const char* kind;
        int16_t cols;
        int16_t rows;
    };
    const Case cases[] = {{"RGB, Windows", 0, 4}, {"grayscale, RLE8", 0, 4}, {"12 colours, Windows", 0, 0},
                          {"RGB, Windows", 5, -1}, {"grayscale, RLE8", -5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.cols) + " x " + std::to_string(c.rows));
        TestHost host(loadedEntryPoint());
        host.setScripting(0, itemsFor(kindNamed(c.kind)));
        HostImage image = HostImage::make(kindNamed(c.kind).mode, 0, 0);
        image.cols = c.cols;
        image.rows = c.rows;
        ASSERT_EQ(host.runOptions(image), 0);
        EXPECT_EQ(host.runEstimate(image).result, errBadParameters);
        TempFile file(".bmp");
        EXPECT_EQ(host.writeFile(file.path(), image), errBadParameters);
        EXPECT_TRUE(file.read().empty());
        EXPECT_EQ(host.report().allocateCalls, 0);
        EXPECT_EQ(host.block().pixels, nullptr);
    }
}

// The host holds file sizes and positions in signed 32 bits, so a file ends below 2^31 bytes.
// Raw 24-bit rows reach that: the largest accepted files are estimated exactly, and a file one
// row or one column longer is refused at both start phases before a buffer, a band or a byte.
// 24788 x 28878 (Windows) and 31102 x 23015 (OS/2) end 2 bytes short of 2^31, so their fill
// makes them 2^31 bytes long: refused, beside neighbours one row or one column smaller (a
// column less of 24788 keeps the padded row). Neither needs the image's pixels: no row is
// asked for.
TEST(SavePhasesTest, FilesOf2GiBOrMoreAreRefusedBeforeAnything) {
    struct Case {
        const char* kind;
        int16_t cols;
        int16_t rows;
        int64_t estimate;  // 0: refused
    };
    const Case cases[] = {
        {"RGB, Windows", 21845, 32767, 54 + 32767LL * 65536}, {"RGB, Windows", 21846, 32767, 0},
        {"RGB, Windows", 32767, 21845, 54 + 21845LL * 98304}, {"RGB, Windows", 32767, 21846, 0},
        {"RGB, OS/2", 21846, 32767, 0},
        {"RGB, Windows", 24788, 28878, 0}, {"RGB, Windows", 24787, 28878, 0},
        {"RGB, Windows", 24788, 28877, 54 + 28877LL * 74364}, {"RGB, Windows", 24786, 28878, 54 + 28878LL * 74360},
        {"RGB, OS/2", 31102, 23015, 0}, {"RGB, OS/2", 31102, 23014, 26 + 23014LL * 93308},
        {"RGB, OS/2", 31101, 23015, 26 + 23015LL * 93304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.cols) + " x " + std::to_string(c.rows));
        TestHost host(loadedEntryPoint());
        host.setScripting(0, itemsFor(kindNamed(c.kind)));
        HostImage image = HostImage::make(modeRGB, 0, 0);
        image.cols = c.cols;
        image.rows = c.rows;
        ASSERT_EQ(host.runOptions(image), 0);
        const TestHost::EstimateOutcome estimate = host.runEstimate(image);
        if (c.estimate != 0) {
            EXPECT_EQ(estimate.result, errNone);
            EXPECT_EQ(estimate.minFileBytes, c.estimate);
            EXPECT_EQ(estimate.maxFileBytes, c.estimate);
            continue;
        }
        EXPECT_EQ(estimate.result, errBadParameters);
        TempFile file(".bmp");
        EXPECT_EQ(host.writeFile(file.path(), image), errBadParameters);
        EXPECT_TRUE(file.read().empty());
        const HostReport report = host.report();
        EXPECT_EQ(report.allocateCalls, 0);
        EXPECT_TRUE(report.areas.empty());
        EXPECT_EQ(report.testAbortCalls, 0);
        EXPECT_EQ(host.block().pixels, nullptr);
    }
}

// A coded file of the largest image stays below 2^31 bytes whatever its rows hold: the
// estimate starts and asks for the first band.
TEST(SavePhasesTest, TheLargestCodedImageIsTaken) {
    for (const char* name : {"grayscale, RLE8", "12 colours, RLE4"}) {
        SCOPED_TRACE(name);
        TestHost host(loadedEntryPoint());
        host.setScripting(0, itemsFor(kindNamed(name)));
        HostImage image = HostImage::make(kindNamed(name).mode, 0, 0);
        image.cols = 32767;
        image.rows = 32767;
        ASSERT_EQ(host.runOptions(image), 0);
        host.describeImage(image);
        ASSERT_EQ(host.call(selectorEstimatePrepare), errNone);
        EXPECT_EQ(host.call(selectorEstimateStart), errNone);
        EXPECT_NE(host.block().pixels, nullptr);
        EXPECT_EQ(host.call(selectorEstimateFinish), errNone);
        EXPECT_EQ(host.report().liveBuffers, 0);
    }
}

TEST(SavePhasesTest, AnImageWithoutRowsIsAFileWithoutPixels) {
    for (const char* name : {"RGB, Windows", "grayscale, RLE8", "12 colours, RLE4", "12 colours, Windows"}) {
        SCOPED_TRACE(name);
        TestHost host(loadedEntryPoint());
        host.setScripting(0, itemsFor(kindNamed(name)));
        TempFile file(".bmp");
        const HostImage image = makeImage(kindNamed(name), 7, 0, 1);
        const TestHost::SaveOutcome outcome = host.saveFile(file.path(), image);
        ASSERT_EQ(outcome.result, 0);
        const Bytes bytes = file.read();
        const DecodedBmp decoded = decodeWrittenBmp(bytes);
        EXPECT_TRUE(decoded.problems.empty()) << problemText(decoded);
        EXPECT_EQ(static_cast<uint32_t>(outcome.estimate.minFileBytes),
                  decoded.bitsOffset + (decoded.compression != 0 ? 2 : 0));
        EXPECT_EQ(host.report().liveBuffers, 0);
    }
}

}  // namespace
