// Every kind of file the module writes, on widths around the row padding and heights up to 5,
// plus random images: the estimate predicts the file, the file is well formed, and it decodes
// to the host's pixels with the test's own decoder, with the module's reader and, natively,
// with Pillow and ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "BmpFileCheck.h"
#include "PeerJudgement.h"
#include "SaveFixtures.h"
#include "base/ResultCodes.h"

namespace {

// Saves the image as the kind asks and checks the file on its own; returns it for the peers.
SavedBmp saveAndCheck(const SaveKind& kind, const HostImage& image) {
    SavedBmp saved;
    saved.file.reset(new TempFile(".bmp"));
    saved.label = std::string(kind.name) + ", " + std::to_string(image.cols) + " x " + std::to_string(image.rows);
    SCOPED_TRACE(saved.label);
    TestHost host(loadedEntryPoint());
    host.setScripting(0, itemsFor(kind));
    const TestHost::SaveOutcome outcome = host.saveFile(saved.file->path(), image);
    EXPECT_EQ(outcome.result, 0);
    const HostReport report = host.report();
    EXPECT_EQ(report.liveBuffers, 0);
    EXPECT_EQ(report.bufferLockBalance, 0);
    EXPECT_EQ(report.areasOutsideBuffer, 0);

    const Bytes bytes = saved.file->read();
    EXPECT_EQ(outcome.estimate.minFileBytes, outcome.estimate.maxFileBytes);
    EXPECT_EQ(roundUpTo4(outcome.estimate.minFileBytes), static_cast<int32_t>(bytes.size()));
    saved.decoded = decodeWrittenBmp(bytes);
    const DecodedBmp& decoded = saved.decoded;
    EXPECT_TRUE(decoded.problems.empty()) << problemText(decoded);
    EXPECT_EQ(decoded.depth, kind.depth);
    EXPECT_EQ(decoded.compression, kind.compression);
    EXPECT_EQ(decoded.isOS2, std::string(kind.platform) == "OS2 ");
    EXPECT_EQ(decoded.width, image.cols);
    EXPECT_EQ(decoded.height, image.rows);
    saved.expected = hostImageRgb(image);
    EXPECT_TRUE(decoded.rgb == saved.expected) << "the file's pixels differ from the host's";
    // The module's own reader gives the host back the same image.
    TestHost reader(loadedEntryPoint());
    const TestHost::ReadOutcome read = reader.readFile(saved.file->path());
    EXPECT_EQ(read.result, 0);
    EXPECT_EQ(read.image.cols, image.cols);
    EXPECT_EQ(read.image.rows, image.rows);
    EXPECT_TRUE(hostImageRgb(read.image) == saved.expected) << "the module reads other pixels";
    return saved;
}

class SaveMatrixTest : public ::testing::TestWithParam<SaveKind> {};

TEST_P(SaveMatrixTest, WidthsAroundThePaddingAndSmallHeights) {
    const SaveKind& kind = GetParam();
    const int16_t widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 255, 256, 257};
    const int16_t heights[] = {0, 1, 2, 5};
    std::vector<SavedBmp> files;
    uint32_t seed = 1;
    for (int16_t height : heights) {
        for (int16_t width : widths) {
            SavedBmp saved = saveAndCheck(kind, makeImage(kind, width, height, seed++));
            // The peers do not take images without rows.
            if (height > 0) {
                files.push_back(std::move(saved));
            }
        }
    }
#if !defined(_WIN32)
    expectPeersDecodeAlike(files);
#endif
}

TEST_P(SaveMatrixTest, RandomImages) {
    const SaveKind& kind = GetParam();
    std::mt19937 random(0x5EED + static_cast<uint32_t>(kind.depth * 3 + kind.compression));
    std::vector<SavedBmp> files;
    for (int i = 0; i < 8; ++i) {
        const int16_t width = static_cast<int16_t>(1 + random() % 700);
        const int16_t height = static_cast<int16_t>(1 + random() % 40);
        // Rows with solid edges need neither deltas nor an early end: Pillow reads those codes.
        const bool solidEdges = i % 2 == 1;
        files.push_back(saveAndCheck(kind, makeImage(kind, width, height, static_cast<uint32_t>(random()), solidEdges)));
    }
#if !defined(_WIN32)
    EXPECT_GT(expectPeersDecodeAlike(files).pillowJudged, 0);
#endif
}

// Sets one pixel of host row `row` to `value`, 0 or a sample in use: a palette index or a
// level, all three samples of an RGB pixel, or for a bitmap a set bit (the first pixel in the
// highest bit).
void putPixel(HostImage& image, int row, int col, uint8_t value) {
    uint8_t* line = image.pixels.data() + static_cast<size_t>(row) * image.rowBytes();
    if (image.mode == modeBitmap) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (col % 8));
        line[col / 8] = static_cast<uint8_t>(value != 0 ? line[col / 8] | bit : line[col / 8] & ~bit);
    } else if (image.mode == modeRGB) {
        std::fill(line + 3 * col, line + 3 * col + 3, value);
    } else {
        line[col] = value;
    }
}

// Rows, top first, that end in the last column and start with a zero pixel, runs of zeros and
// of samples between, with empty rows between coded ones and a row of its last pixel alone;
// the palette as makeImage gives it.
HostImage edgeRowsImage(const SaveKind& kind, int16_t cols, uint32_t seed) {
    const int16_t rows = 6;
    HostImage image = makeImage(kind, cols, rows, seed);
    std::fill(image.pixels.begin(), image.pixels.end(), 0);
    std::mt19937 random(seed);
    const int values = kind.mode == modeIndexed ? kind.colors : 256;
    auto sample = [&] { return static_cast<uint8_t>(1 + random() % (values - 1)); };
    for (int row : {0, 4, 5}) {
        for (int col = 1; col < cols;) {
            const int length = 1 + static_cast<int>(random() % 12);
            const uint8_t value = random() % 3 == 0 ? 0 : sample();
            for (int k = 0; k < length && col < cols; ++k, ++col) {
                putPixel(image, row, col, value);
            }
        }
        putPixel(image, row, cols - 1, sample());
    }
    putPixel(image, 3, cols - 1, sample());
    putPixel(image, 5, 0, sample());
    return image;
}

// The edges of the widths the module saves: the narrowest, 24-bit rows just under and over
// 65532 bytes, and the widest, where an RLE4 stretch that ends in the last column is evened
// to column 32768. Every file is checked and read back by the module; natively Pillow judges
// them too, for a code stream on rows with solid edges as well (it misreads deltas), and
// ImageMagick the narrow ones.
TEST_P(SaveMatrixTest, EdgeWidths) {
    const SaveKind& kind = GetParam();
    std::vector<SavedBmp> narrow;
    std::vector<SavedBmp> wide;
    uint32_t seed = 77;
    for (const int16_t width : {1, 2, 3, 21844, 21845, 32765, 32766, 32767}) {
        std::vector<SavedBmp>& files = width <= 3 ? narrow : wide;
        files.push_back(saveAndCheck(kind, edgeRowsImage(kind, width, seed++)));
        if (kind.compression != 0) {
            files.push_back(saveAndCheck(kind, makeImage(kind, width, 2, seed++, true)));
        }
    }
#if !defined(_WIN32)
    expectPeersDecodeAlike(narrow);
    EXPECT_GT(expectPeersDecodeAlike(wide, false).pillowJudged, 0);
#endif
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SaveMatrixTest, ::testing::ValuesIn(saveKinds),
                         [](const ::testing::TestParamInfo<SaveKind>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != 0; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

}  // namespace
