// The painter each row's first codes choose. The choice changes no pixel (the margin tests hold
// every painter to the codes), only the time: these samples are the kinds of row the corpus of
// other encoders' streams has, each of 64 bytes, the most the choice looks at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/VectorLoops.h"
#include "read/RlePainters.h"

namespace {

using Bytes = std::vector<uint8_t>;

// `count` runs of `pixels`, each of its own value.
Bytes runs(int32_t count, uint8_t pixels) {
    Bytes codes;
    for (int32_t i = 0; i < count; ++i) {
        codes.push_back(pixels);
        codes.push_back(static_cast<uint8_t>(0x21 + i));
    }
    return codes;
}

// An RLE8 absolute run of 7 pixels and its pad: ten bytes.
Bytes absoluteOfSeven() {
    return {0x00, 0x07, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x00};
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ChoiceCase {
    std::string name;
    bool nibbles;
    Bytes codes;
    RlePainterKind expected;
};

TEST(RlePainterChoiceTest, EachKindOfRowChoosesItsPainter) {
#if defined(SSE2_LOOPS)
    ASSERT_TRUE(sse2Runs());
    const RlePainterKind groups = avxRuns() ? rlePaintRunGroups : rlePaintShortCodes;
    const RlePainterKind anyRle8 = avxRuns() ? rlePaintWideAnyCodes : rlePaintAnyCodes;
    const RlePainterKind anyRle4Runs = avxRuns() ? rlePaintRunGroups : rlePaintAnyCodes;
    const std::vector<ChoiceCase> cases = {
        {"RLE8 short runs alone", false, runs(32, 2), groups},
        {"RLE8 short runs and one of 20", false, runs(16, 2) + runs(1, 20) + runs(15, 3), anyRle8},
        {"RLE8 short runs and three of 20", false, runs(10, 2) + runs(3, 20) + runs(19, 3), anyRle8},
        // 24 codes, two absolute runs and one run of 20: too few absolute runs for the mixed
        // painter, and a long code that the short one would leave to the state machine.
        {"RLE8 runs, two absolute runs and one run of 20", false,
         runs(10, 2) + absoluteOfSeven() + runs(1, 20) + runs(6, 3) + absoluteOfSeven() + runs(5, 2), anyRle8},
        {"RLE8 runs and two absolute runs, all short", false,
         runs(10, 2) + absoluteOfSeven() + runs(7, 3) + absoluteOfSeven() + runs(5, 2), rlePaintShortCodes},
        {"RLE8 runs and absolute runs, one in four", false,
         runs(3, 2) + absoluteOfSeven() + runs(3, 2) + absoluteOfSeven() + runs(3, 2) + absoluteOfSeven() +
             runs(8, 2),
         rlePaintMixedCodes},
        // The mixed painter takes the long codes too.
        {"RLE8 runs and absolute runs, one in four, and a run of 20", false,
         runs(3, 2) + absoluteOfSeven() + runs(3, 2) + absoluteOfSeven() + runs(1, 20) + runs(2, 2) +
             absoluteOfSeven() + runs(8, 2),
         rlePaintMixedCodes},
        // As this module writes a photograph: long absolute runs between short runs.
        {"RLE8 a long absolute run among short runs", false,
         runs(4, 5) + Bytes{0x00, 0x28} + Bytes(40, 0x33) + runs(7, 4), anyRle8},
        {"RLE8 long runs", false, runs(32, 200), anyRle8},
        {"RLE8, a row of five codes", false, runs(5, 2) + Bytes{0x00, 0x00} + runs(26, 2), anyRle8},
        {"RLE4 short runs and eight of 20", true, runs(12, 3) + runs(8, 20) + runs(12, 4), anyRle4Runs},
        {"RLE4 short runs and nine of 20", true, runs(9, 20) + runs(23, 2), rlePaintAnyCodes},
        {"RLE4 long runs", true, runs(32, 200), rlePaintAnyCodes},
        {"RLE4 short runs and an absolute run", true,
         runs(10, 2) + Bytes{0x00, 0x07, 0x12, 0x34, 0x56, 0x70} + runs(19, 2), rlePaintAnyCodes},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.codes.size(), static_cast<size_t>(rleSampleBytes));
        EXPECT_EQ(rlePainterForCodes(c.codes.data(), c.codes.data() + c.codes.size(), c.nibbles), c.expected);
    }
#else
    EXPECT_EQ(rlePainterForCodes(nullptr, nullptr, false), rlePaintWords);
#endif
}

}  // namespace
