// The fast moves between the stripe buffer and the image (bench/FastStripeCopy.h) held to the
// test host's plain ones, and both to rows built sample by sample: every layout the fast moves
// take and the ones they leave to the plain moves, stripes that end at the last byte moved (a
// load or store past it is caught by the address sanitizer), and blue, green, red rows of every
// width across the shuffle steps (five pixels, a byte past them) and the streamed steps (from
// 64 pixels, after a head of up to 15 that reaches a 16-byte boundary of the image).
#include <gtest/gtest.h>

#include <string>

#include "FastStripeCopy.h"
#include "StripeCopy.h"
#include "TempFile.h"

namespace {

struct NamedMoves {
    const char* name;
    StripeMoves moves;
};

const NamedMoves everyMoves[] = {
    {"plain", {copyStripeToImage, fillStripeFromImage}},
    {"fast", fastStripeMoves},
};

struct LayoutCase {
    const char* name;
    int16_t mode;
    int16_t cols;
    int16_t rows;
    StripeLayout layout;
};

const LayoutCase layoutCases[] = {
    {"bitmap from the left edge, 21 columns", 0, 21, 3, {{0, 0, 3, 21}, 0, 0, 1, 3, 0, {0, 0, 0}}},
    {"bitmap of 16 columns, whole bytes only", 0, 16, 2, {{0, 0, 2, 16}, 0, 0, 1, 2, 0, {0, 0, 0}}},
    {"bitmap area from column 5, past the right edge", 0, 21, 3, {{0, 5, 3, 30}, 0, 0, 1, 4, 0, {0, 0, 0}}},
    {"bitmap area from column -3", 0, 21, 2, {{0, -3, 2, 21}, 0, 0, 1, 3, 0, {0, 0, 0}}},
    {"gray, area past every edge", 1, 40, 3, {{-1, -2, 4, 45}, 0, 0, 1, 47, 0, {0, 0, 0}}},
    {"indexed, two bytes a pixel", 2, 30, 2, {{0, 0, 2, 30}, 0, 0, 2, 60, 0, {0, 0, 0}}},
    {"RGB blue green red, 70 columns from column 3", 3, 80, 2, {{0, 3, 2, 73}, 0, 2, 3, 210, 1, {2, 1, 0}}},
    {"RGB four bytes a pixel", 3, 70, 2, {{0, 0, 2, 70}, 0, 2, 4, 280, 1, {2, 1, 0}}},
    {"RGB red green blue", 3, 70, 2, {{0, 0, 2, 70}, 0, 2, 3, 210, 1, {0, 1, 2}}},
    {"RGB red and green only", 3, 70, 2, {{0, 0, 2, 70}, 0, 1, 3, 210, 1, {2, 1, 0}}},
    {"RGB planes apart", 3, 70, 2, {{0, 0, 2, 70}, 0, 2, 1, 70, 140, {0, 1, 2}}},
};

uint8_t patternByte(size_t index) {
    return static_cast<uint8_t>(index * 37 + (index >> 8) * 11 + 5);
}

// The stripe of exactly the bytes the moves may touch.
Bytes stripeFor(const StripeLayout& layout, const HostImage& image) {
    int64_t lowest = 0;
    int64_t end = 0;
    EXPECT_TRUE(stripeSpan(layout, image, &lowest, &end));
    EXPECT_GE(lowest, 0);
    return Bytes(static_cast<size_t>(end), 0xEE);
}

TEST(FastStripeCopyTest, EveryLayoutMovesAsThePlainMovesDoBothWays) {
    for (const LayoutCase& test : layoutCases) {
        SCOPED_TRACE(test.name);
        HostImage saved = HostImage::make(test.mode, test.cols, test.rows);
        for (size_t i = 0; i < saved.pixels.size(); ++i) {
            saved.pixels[i] = patternByte(i);
        }
        Bytes stripe = stripeFor(test.layout, saved);
        for (size_t i = 0; i < stripe.size(); ++i) {
            stripe[i] = patternByte(i + 1000);
        }
        HostImage plainOpened = HostImage::make(test.mode, test.cols, test.rows);
        HostImage fastOpened = plainOpened;
        std::fill(plainOpened.pixels.begin(), plainOpened.pixels.end(), 0x5A);
        fastOpened.pixels = plainOpened.pixels;
        copyStripeToImage(test.layout, stripe.data(), &plainOpened);
        fastCopyStripeToImage(test.layout, stripe.data(), &fastOpened);
        EXPECT_EQ(fastOpened.pixels, plainOpened.pixels);
        EXPECT_NE(plainOpened.pixels, Bytes(plainOpened.pixels.size(), 0x5A));

        Bytes plainFilled(stripe.size(), 0xEE);
        Bytes fastFilled(stripe.size(), 0xEE);
        fillStripeFromImage(test.layout, saved, plainFilled.data());
        fastFillStripeFromImage(test.layout, saved, fastFilled.data());
        EXPECT_EQ(fastFilled, plainFilled);
        EXPECT_NE(plainFilled, Bytes(stripe.size(), 0xEE));
    }
}

// The second row of each width starts the image's row at another distance from a 16-byte
// boundary. Without padding the last row ends at the stripe's last byte.
TEST(FastStripeCopyTest, BlueGreenRedRowsOfEveryWidthMoveSampleBySample) {
    for (const NamedMoves& moves : everyMoves) {
        for (int32_t padding : {0, 5}) {
            for (int16_t cols = 1; cols <= 100; ++cols) {
                SCOPED_TRACE(std::string(moves.name) + " moves, width " + std::to_string(cols) + ", padding " +
                             std::to_string(padding));
                const int32_t lineStep = cols * 3 + padding;
                const StripeLayout layout = {{0, 0, 2, cols}, 0, 2, 3, lineStep, 1, {2, 1, 0}};
                Bytes stripe(static_cast<size_t>(lineStep) * 2 - padding, 0xEE);
                Bytes expected(static_cast<size_t>(cols) * 3 * 2);
                for (int row = 0; row < 2; ++row) {
                    for (int col = 0; col < cols; ++col) {
                        for (int plane = 0; plane < 3; ++plane) {
                            const uint8_t value = static_cast<uint8_t>(row * 101 + col * 7 + plane * 3 + 1);
                            stripe[static_cast<size_t>(row * lineStep + col * 3 + 2 - plane)] = value;
                            expected[static_cast<size_t>((row * cols + col) * 3 + plane)] = value;
                        }
                    }
                }
                HostImage opened = HostImage::make(3, cols, 2);
                moves.moves.toImage(layout, stripe.data(), &opened);
                EXPECT_EQ(opened.pixels, expected);
                Bytes filled(stripe.size(), 0xEE);
                moves.moves.fromImage(layout, opened, filled.data());
                EXPECT_EQ(filled, stripe);
            }
        }
    }
}

}  // namespace
