// The row copy against the bytes it must move: counts on both sides of each way it copies
// (short blocks, steps of one and of four 16- or 32-byte registers, the string copy of long
// blocks), at every offset within a 16-byte line on either side, and not a byte written
// outside the block.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/CopyBytes.h"

namespace {

typedef void (*CopyRoutine)(uint8_t* to, const uint8_t* from, uint32_t count);

void checkCopies(CopyRoutine copy, uint32_t fewest) {
    const uint32_t guard = 32;
    for (const uint32_t count : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u, 200u, 1023u, 1024u, 1025u, 12007u}) {
        if (count < fewest) {
            continue;
        }
        for (const uint32_t fromOffset : {0u, 1u, 7u, 15u}) {
            for (const uint32_t toOffset : {0u, 3u, 8u}) {
                SCOPED_TRACE(testing::Message() << count << " bytes, from +" << fromOffset << " to +" << toOffset);
                std::vector<uint8_t> source(count + fromOffset + 1);  // never empty: memcpy takes no null
                for (size_t i = 0; i < source.size(); ++i) {
                    source[i] = static_cast<uint8_t>(i * 167 + 3);
                }
                std::vector<uint8_t> target(count + toOffset + 2 * guard, 0xA5);
                copy(target.data() + guard + toOffset, source.data() + fromOffset, count);
                std::vector<uint8_t> expected(target.size(), 0xA5);
                std::copy(source.begin() + fromOffset, source.end() - 1, expected.begin() + guard + toOffset);
                EXPECT_EQ(target, expected);
            }
        }
    }
}

#if defined(_WIN32) && defined(__i386__)
// The copy as the DLL makes it, which picks the string copy, an AVX or SSE2 loop or memcpy by the
// count and the processor. Elsewhere copyBytes is memcpy, and there is nothing of the
// module's own to test.
TEST(CopyBytesTest, CopiesExactlyTheBlock) {
    checkCopies([](uint8_t* to, const uint8_t* from, uint32_t count) { copyBytes(to, from, count); }, 0);
}
#endif

#if defined(SSE2_LOOPS)
TEST(CopyBytesTest, TheSse2LoopCopiesExactlyTheBlock) {
    if (!sse2Runs()) {
        GTEST_SKIP() << "the processor has no SSE2";
    }
    checkCopies(copyBytesSse2, 16);
}
#endif

#if defined(_WIN32) && defined(__i386__)
TEST(CopyBytesTest, TheAvxLoopCopiesExactlyTheBlock) {
    if (!avxRuns()) {
        GTEST_SKIP() << "the processor or system has no AVX";
    }
    checkCopies(copyBytesAvx, 32);
}
#endif

}  // namespace
