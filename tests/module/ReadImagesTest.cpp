// Files whose content is known, read through the loaded module: every depth and compression
// it reads, Windows headers of 40, 108 and 124 bytes and the OS/2 header, bottom-up and
// top-down rows, widths around the 4-byte row padding, and images of several bands.
#include <gtest/gtest.h>

#include "BmpFiles.h"
#include "LoadedModule.h"
#include "ReadSupport.h"
#include "base/ResultCodes.h"

namespace {

struct FileLayout {
    const char* name;
    int depth;
    uint32_t headerSize;
    bool topDown;
    uint32_t compression;
};

const FileLayout fileLayouts[] = {
    {"1-bit", 1, 40, false, 0},      {"1-bit OS/2", 1, 12, false, 0},    {"1-bit top-down", 1, 40, true, 0},
    {"1-bit 124", 1, 124, false, 0}, {"4-bit", 4, 40, false, 0},         {"4-bit OS/2", 4, 12, false, 0},
    {"4-bit 108", 4, 108, false, 0}, {"4-bit top-down", 4, 40, true, 0}, {"RLE4", 4, 40, false, 2},
    {"RLE4 124", 4, 124, false, 2},  {"8-bit", 8, 40, false, 0},         {"8-bit OS/2", 8, 12, false, 0},
    {"8-bit 124", 8, 124, false, 0}, {"8-bit top-down", 8, 108, true, 0}, {"RLE8", 8, 40, false, 1},
    {"RLE8 108", 8, 108, false, 1},  {"24-bit", 24, 40, false, 0},       {"24-bit OS/2", 24, 12, false, 0},
    {"24-bit 108", 24, 108, false, 0}, {"24-bit 124", 24, 124, false, 0}, {"24-bit top-down", 24, 40, true, 0},
};

const int paddingWidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33};

// What a host must hold after reading the image's file.
void expectDelivered(const TestHost::ReadOutcome& outcome, const FileImage& image) {
    ASSERT_EQ(outcome.result, errNone);
    ASSERT_EQ(outcome.image.cols, image.width);
    ASSERT_EQ(outcome.image.rows, image.height);
    EXPECT_EQ(hostColours(outcome.image), fileColours(image));
    if (image.depth == 4 || image.depth == 8) {
        // Indexed images arrive as the file's indices and palette, in the file's order.
        EXPECT_EQ(hostIndices(outcome.image), image.pixels);
        for (size_t i = 0; i < image.palette.size(); ++i) {
            const Rgb delivered{outcome.image.palette[0][i], outcome.image.palette[1][i], outcome.image.palette[2][i]};
            EXPECT_EQ(delivered, image.palette[i]) << "palette entry " << i;
        }
    }
}

TEST(ReadImagesTest, EveryLayoutDeliversTheFilesPixelsAndPalette) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    uint32_t seed = 1;
    for (const FileLayout& layout : fileLayouts) {
        for (int width : paddingWidths) {
            for (int height : {1, 3}) {
                SCOPED_TRACE(testing::Message() << layout.name << " " << width << "x" << height);
                const FileImage image = randomImage(layout.depth, width, height, ++seed, layout.compression != 0);
                TestHost host(entry);
                const TestHost::ReadOutcome outcome = readBytes(
                    host, makeImageFile(image, layout.headerSize, layout.topDown, layout.compression, seed));
                expectDelivered(outcome, image);
                EXPECT_EQ(outcome.image.mode, layout.depth == 1 ? modeBitmap : layout.depth == 24 ? modeRGB : modeIndexed);
                expectReadLeftClean(host, height, height);
            }
        }
    }
}

// Tall stripe rows give few rows a stripe: the bands follow the stripe and the image's
// height, from the bottom up, whatever order the rows have in the file.
TEST(ReadImagesTest, BandsRunFromTheBottomUpInEveryRowOrder) {
    struct Case {
        const char* name;
        int depth;
        int width;
        int height;
        bool topDown;
        uint32_t compression;
        std::vector<std::pair<int16_t, int16_t>> bands;  // (top, bottom) of each band
    };
    // 65536 / 21900 and 65536 / 30004 give 2 rows a stripe; 65536 / 4096 gives 16.
    const std::vector<std::pair<int16_t, int16_t>> twoRowBands = {{3, 5}, {1, 3}, {0, 1}};
    const Case cases[] = {
        {"24-bit", 24, 7300, 5, false, 0, twoRowBands},
        {"24-bit top-down", 24, 7300, 5, true, 0, twoRowBands},
        {"8-bit top-down", 8, 30001, 5, true, 0, twoRowBands},
        {"4-bit", 4, 30001, 5, false, 0, twoRowBands},
        {"4-bit top-down", 4, 30001, 5, true, 0, twoRowBands},
        {"RLE8", 8, 30001, 5, false, 1, twoRowBands},
        {"RLE4", 4, 30001, 5, false, 2, twoRowBands},
        {"1-bit top-down", 1, 32767, 40, true, 0, {{24, 40}, {8, 24}, {0, 8}}},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileImage image = randomImage(c.depth, c.width, c.height, 77, c.compression != 0);
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = readBytes(host, makeImageFile(image, 40, c.topDown, c.compression, 5));
        expectDelivered(outcome, image);
        expectReadLeftClean(host, c.height, c.height);
        // The area left by ReadStart (empty), then one per band.
        const HostReport report = host.report();
        ASSERT_EQ(report.areas.size(), c.bands.size() + 1);
        for (size_t band = 0; band < c.bands.size(); ++band) {
            EXPECT_EQ(report.areas[band + 1].top, c.bands[band].first);
            EXPECT_EQ(report.areas[band + 1].bottom, c.bands[band].second);
            EXPECT_EQ(report.areas[band + 1].left, 0);
            EXPECT_EQ(report.areas[band + 1].right, c.width);
        }
        EXPECT_EQ(outcome.continueCalls, static_cast<int>(c.bands.size()) + 1);
    }
}

}  // namespace
