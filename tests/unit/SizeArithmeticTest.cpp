// The size arithmetic at the edges of 32 bits, one table: row sizes, the stripe's rows, the
// longest file a save can give and the offset of a top-down band, each where a sum or product
// reaches 2^31 (the host's signed file positions) or 2^32 (where 32-bit arithmetic wraps),
// beside the largest values the module takes.
#include <gtest/gtest.h>

#include <cstdint>

#include "format/BmpSizes.h"
#include "layout/SaveLayout.h"

namespace {

struct SizeCase {
    const char* what;
    int64_t (*compute)();
    int64_t expected;
};

const SizeCase sizeCases[] = {
    // Rows: bits brought up to a multiple of 32 in unsigned 32-bit arithmetic, then read as
    // signed. The widest rows the module reads and writes, then bit counts that reach 2^31 (the
    // sign: a negative size, which every caller refuses) and 2^32 (wrapped to nothing).
    {"diskRowSize(24, 32767)", [] { return int64_t(diskRowSize(24, 32767)); }, 98304},
    {"diskRowSize(24, 21844)", [] { return int64_t(diskRowSize(24, 21844)); }, 65532},
    {"diskRowSize(4, 32767)", [] { return int64_t(diskRowSize(4, 32767)); }, 16384},
    {"diskRowSize(1, 32767)", [] { return int64_t(diskRowSize(1, 32767)); }, 4096},
    {"diskRowSize(24, 89478484): 2^31 - 32 bits", [] { return int64_t(diskRowSize(24, 89478484)); }, 268435452},
    {"diskRowSize(24, 89478485): rounded to 2^31 bits", [] { return int64_t(diskRowSize(24, 89478485)); },
     -268435456},
    {"diskRowSize(8, 268435456): 2^31 bits", [] { return int64_t(diskRowSize(8, 268435456)); }, -268435456},
    {"diskRowSize(24, 178956970): rounded to 2^32 bits", [] { return int64_t(diskRowSize(24, 178956970)); }, 0},
    {"diskRowSize(8, 536870913): 2^32 + 8 bits", [] { return int64_t(diskRowSize(8, 536870913)); }, 4},
    {"diskRowSize(24, -3)", [] { return int64_t(diskRowSize(24, -3)); }, -8},
    {"stripeRowSize(4, 32767)", [] { return int64_t(stripeRowSize(4, 32767)); }, 32768},

    // The stripe: whole rows within 64 KiB, the height times the row size taken as unsigned,
    // so that a product of 2^31 or more is not read as negative; at least one row.
    {"stripeRowsFor(1000, 300)", [] { return int64_t(stripeRowsFor(1000, 300)); }, 218},
    {"stripeRowsFor(16385, 4)", [] { return int64_t(stripeRowsFor(16385, 4)); }, 16384},
    {"stripeRowsFor(0, 300)", [] { return int64_t(stripeRowsFor(0, 300)); }, 1},
    {"stripeRowsFor(32767, 65532)", [] { return int64_t(stripeRowsFor(32767, 65532)); }, 1},
    {"stripeRowsFor(32768, 65536): 2^31 bytes", [] { return int64_t(stripeRowsFor(32768, 65536)); }, 1},
    {"stripeRowsFor(32767, 98304): 3221127168 bytes", [] { return int64_t(stripeRowsFor(32767, 98304)); }, 1},
    {"stripeRowsFor(65536, 65536): 2^32 bytes", [] { return int64_t(stripeRowsFor(65536, 65536)); }, 1},
    {"stripeRowsFor(32767, 2): 2^16 - 2 bytes", [] { return int64_t(stripeRowsFor(32767, 2)); }, 32767},

    // The longest file of a save, with its fill, in 64 bits: raw 24-bit images whose data ends
    // 2 bytes short of 2^31 and so fill up to 2^31 exactly (24788 x 28878 Windows, 31102 x
    // 23015 OS/2), one row fewer, the largest raw and coded images, and offsets near 2^32.
    {"longestFileBytes(54, 28878, 74364, raw)", [] { return longestFileBytes(54, 28878, 74364, false); },
     int64_t(1) << 31},
    {"longestFileBytes(54, 28877, 74364, raw)", [] { return longestFileBytes(54, 28877, 74364, false); },
     2147409284},
    {"longestFileBytes(26, 23015, 93308, raw)", [] { return longestFileBytes(26, 23015, 93308, false); },
     int64_t(1) << 31},
    {"longestFileBytes(26, 23014, 93308, raw)", [] { return longestFileBytes(26, 23014, 93308, false); },
     2147390340},
    {"longestFileBytes(54, 32767, 65536, raw)", [] { return longestFileBytes(54, 32767, 65536, false); },
     2147418168},
    {"longestFileBytes(54, 32767, 98304, raw)", [] { return longestFileBytes(54, 32767, 98304, false); },
     3221127224},
    {"longestFileBytes(1078, 32767, any, coded)", [] { return longestFileBytes(1078, 32767, 0, true); },
     2147386428},
    {"longestFileBytes(2^32 - 1, 0, 0, raw)", [] { return longestFileBytes(UINT32_MAX, 0, 0, false); },
     int64_t(1) << 32},
    {"longestFileBytes(2^32 - 3, 0, 0, coded)", [] { return longestFileBytes(UINT32_MAX - 2, 0, 0, true); },
     int64_t(1) << 32},

    // The seek to a top-down band: the row's offset in 64 bits, -1 once it passes the last
    // position a seek names (2^31 - 1), also where a 32-bit sum would wrap to a small one.
    {"topDownRowOffset(54, 21845, 98304)", [] { return topDownRowOffset(54, 21845, 98304); }, 2147450934},
    {"topDownRowOffset(2^31 - 98305, 1, 98304)", [] { return topDownRowOffset(2147385343u, 1, 98304); },
     2147483647},
    {"topDownRowOffset(2^31 - 98304, 1, 98304)", [] { return topDownRowOffset(2147385344u, 1, 98304); }, -1},
    {"topDownRowOffset(2^31, 0, 98304)", [] { return topDownRowOffset(2147483648u, 0, 98304); }, -1},
    {"topDownRowOffset(2^32 - 98294, 1, 98304): 2^32 + 10", [] { return topDownRowOffset(4294869002u, 1, 98304); },
     -1},
    {"topDownRowOffset(1078, 32766, 98304)", [] { return topDownRowOffset(1078, 32766, 98304); }, -1},
    {"topDownRowOffset(2^32 - 1, 0, 4)", [] { return topDownRowOffset(UINT32_MAX, 0, 4); }, -1},
};

TEST(SizeArithmeticTest, SizesAt2To31And2To32) {
    for (const SizeCase& c : sizeCases) {
        EXPECT_EQ(c.compute(), c.expected) << c.what;
    }
}

}  // namespace
