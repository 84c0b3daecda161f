// 4-bit unpacking against the rule pixel by pixel: counts on both sides of the 16-byte steps
// (so that whole steps, the bytes after them and a last lone pixel all meet every byte value)
// and both factors.
#include <gtest/gtest.h>

#include <vector>

#include "read/UnpackNibbles.h"

namespace {

TEST(UnpackNibblesTest, UnpacksEveryByteValueAtEveryStepBoundary) {
    for (const uint8_t factor : {uint8_t{1}, uint8_t{17}}) {
        for (const int32_t count : {0, 1, 2, 31, 32, 33, 63, 64, 65, 95, 512, 513, 547}) {
            SCOPED_TRACE(testing::Message() << "factor " << int(factor) << ", " << count << " pixels");
            std::vector<uint8_t> packed((count + 1) / 2);
            for (size_t i = 0; i < packed.size(); ++i) {
                packed[i] = static_cast<uint8_t>(i * 167 + 3);  // 167 is odd: 256 bytes give every value
            }
            std::vector<uint8_t> expected(count);
            for (int32_t p = 0; p < count; ++p) {
                const uint8_t both = packed[p / 2];
                expected[p] = static_cast<uint8_t>((p % 2 == 0 ? both >> 4 : both & 0x0F) * factor);
            }
            std::vector<uint8_t> row(count + 1, 0xA5);
            unpackNibbles(row.data(), packed.data(), count, factor);
            EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + count), expected);
            EXPECT_EQ(row[count], 0xA5) << "written past the row";
        }
    }
}

}  // namespace
