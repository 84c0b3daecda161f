// Every kind of file the module writes, on widths around the row padding and heights up to 5,
// plus random images: the estimate predicts the file, the file is well formed, and it decodes
// to the host's pixels with the test's own decoder, with the module's reader and, natively,
// with Pillow and ImageMagick.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "BmpFileCheck.h"
#include "PeerJudgement.h"
#include "SaveFixtures.h"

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
