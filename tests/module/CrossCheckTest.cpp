// Random images of every mode saved through every combination of the options (platform, depth
// and compression asked for by the descriptor, and the dialog step), each file decoded by
// Pillow and by ImageMagick and compared with the image, pixel for pixel. Every run draws the
// same images from a fixed seed; VORI7_CROSS_SEED draws others (the seed is printed, and the
// same value replays them). The peers are Linux programs: natively only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>

#include "BmpFileCheck.h"
#include "PeerJudgement.h"
#include "SaveFixtures.h"
#include "base/ResultCodes.h"

namespace {

const uint32_t defaultSeed = 20261224;

uint32_t runSeed() {
    if (const char* given = std::getenv("VORI7_CROSS_SEED")) {
        return static_cast<uint32_t>(std::strtoul(given, nullptr, 0));
    }
    return defaultSeed;
}

// The images of a run: each mode, indexed ones with few and with many entries in use.
struct ImageKind {
    const char* name;
    int16_t mode;
    int minColours;
    int maxColours;
};

const ImageKind imageKinds[] = {
    {"bitmap", modeBitmap, 0, 0},         {"grayscale", modeGray, 0, 0},
    {"indexed, up to 16 entries", modeIndexed, 2, 16},
    {"indexed, more than 16 entries", modeIndexed, 17, 256},
    {"RGB", modeRGB, 0, 0},
};

// One way to ask for a file: no scripting at all, a descriptor that asks for the dialog, or a
// descriptor's three keys.
struct OptionsChoice {
    std::string name;
    bool scripting;
    int16_t dialogMode;
    DescriptorItems items;
};

std::vector<OptionsChoice> everyOptionsChoice() {
    const uint32_t platform = fourCC("Pltf");
    const uint32_t depth = fourCC("BtDp");
    std::vector<OptionsChoice> choices = {
        {"no scripting", false, 0, {}},
        {"dialog asked", true, 1, {{platform, false, platform, fourCC("OS2 ")}, {depth, false, depth, fourCC("BD1 ")}}},
    };
    for (const char* platformValue : {"Win ", "OS2 "}) {
        for (const char* depthValue : {"BD1 ", "BD4 ", "BD8 ", "BD24"}) {
            for (const bool compressed : {false, true}) {
                choices.push_back({std::string(platformValue) + depthValue + (compressed ? " compressed" : ""), true, 0,
                                   {{platform, false, platform, fourCC(platformValue)},
                                    {depth, false, depth, fourCC(depthValue)},
                                    {fourCC("Cmpr"), true, 0, compressed ? 1u : 0u}}});
            }
        }
    }
    return choices;
}

// Saves the image as the choice asks; the file on its own must be well formed, predicted by
// the estimate, and hold the image's pixels.
SavedBmp save(const std::string& label, const HostImage& image, const OptionsChoice& choice) {
    SCOPED_TRACE(label);
    SavedBmp saved;
    saved.label = label;
    saved.file.reset(new TempFile(".bmp"));
    TestHost host(loadedEntryPoint());
    if (choice.scripting) {
        host.setScripting(choice.dialogMode, choice.items);
    }
    const TestHost::SaveOutcome outcome = host.saveFile(saved.file->path(), image);
    EXPECT_EQ(outcome.result, errNone);
    EXPECT_EQ(host.report().liveBuffers, 0);
    const Bytes bytes = saved.file->read();
    EXPECT_EQ(roundUpTo4(outcome.estimate.minFileBytes), static_cast<int32_t>(bytes.size()));
    saved.decoded = decodeWrittenBmp(bytes);
    EXPECT_TRUE(saved.decoded.problems.empty()) << problemText(saved.decoded);
    saved.expected = hostImageRgb(image);
    EXPECT_TRUE(saved.decoded.rgb == saved.expected) << "the file holds other pixels";
    return saved;
}

TEST(CrossCheckTest, RandomImagesThroughEveryOptionCombinationDecodeAlikeInThePeers) {
    const uint32_t seed = runSeed();
    std::cout << "cross-check seed " << seed << " (VORI7_CROSS_SEED=" << seed << " replays it)" << std::endl;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::vector<OptionsChoice> choices = everyOptionsChoice();
    std::vector<SavedBmp> saved;
    for (const ImageKind& kind : imageKinds) {
        for (const OptionsChoice& choice : choices) {
            const int16_t cols = static_cast<int16_t>(1 + random() % 300);
            const int16_t rows = static_cast<int16_t>(1 + random() % 30);
            const int colours = kind.maxColours == 0
                                    ? 0
                                    : kind.minColours + static_cast<int>(random() % (kind.maxColours - kind.minColours + 1));
            const SaveKind shape = {kind.name, kind.mode, colours, "Win ", "BD24", false, 0, 0};
            // Rows with solid edges need neither deltas nor an early end: codes Pillow reads.
            const HostImage image = makeImage(shape, cols, rows, static_cast<uint32_t>(random()), random() % 2 == 0);
            const std::string label = std::string(kind.name) + (colours != 0 ? " (" + std::to_string(colours) + ")" : "") +
                                      ", " + std::to_string(cols) + " x " + std::to_string(rows) + ", " + choice.name;
            saved.push_back(save(label, image, choice));
        }
    }

    const PeerVerdicts verdicts = expectPeersDecodeAlike(saved);
    std::cout << "cross-check: " << saved.size() << " files, " << verdicts.pillowJudged << " judged by Pillow, "
              << verdicts.magickJudged << " by ImageMagick" << std::endl;
    EXPECT_GT(verdicts.pillowJudged, 0);
    EXPECT_GT(verdicts.magickJudged, 0);
}

}  // namespace

#endif
