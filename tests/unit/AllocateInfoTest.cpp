// allocateInfo: the document's record is created zeroed once, and only when the host has none.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"
#include "format/AllocateInfo.h"
#include "format/BmpInfo.h"

namespace {

// Runs allocateInfo against a real test host, with the module's globals pointing at the host's
// block, so a record it creates shows up in the block's keptInfo and its allocations in the host's
// report.
class AllocateInfoTest : public ::testing::Test {
protected:
    AllocateInfoTest() : host(ENTRYPOINT1) { globals.params = &host.block(); }
    TestHost host;
    ModuleGlobals globals = {};
};

TEST_F(AllocateInfoTest, CreatesAZeroedRecordWhenThereIsNone) {
    host.block().keptInfo = nullptr;
    EXPECT_EQ(allocateInfo(&globals), errNone);
    ASSERT_NE(host.block().keptInfo, nullptr);
    EXPECT_EQ(host.report().newHandleCalls, 1);
    // The host filled the storage with 0xCD.
    const uint8_t* bytes = static_cast<const uint8_t*>(*host.block().keptInfo);
    // Checks every byte rather than the named fields, so padding and fields added later are
    // covered too.
    for (size_t i = 0; i < sizeof(BmpInfo); ++i) {
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
}

TEST_F(AllocateInfoTest, KeepsARecordInPlaceAndReturnsTheCurrentResult) {
    Handle kept = host.newHandle(sizeof(BmpInfo));
    static_cast<BmpInfo*>(*kept)->biWidth = 77;
    host.block().keptInfo = kept;
    // Drops the test's own newHandle call from the count, so the zero expected below speaks for
    // allocateInfo alone.
    host.resetCounters();
    // A non-zero result set beforehand tells returning the current result apart from returning
    // errNone.
    globals.result = errRead;
    EXPECT_EQ(allocateInfo(&globals), errRead);
    EXPECT_EQ(host.block().keptInfo, kept);
    EXPECT_EQ(static_cast<BmpInfo*>(*kept)->biWidth, 77);
    EXPECT_EQ(host.report().newHandleCalls, 0);
}

TEST_F(AllocateInfoTest, NoMemoryLeavesKeptInfoNull) {
    host.block().keptInfo = nullptr;
    // The first allocation fails, and the error must reach both the return value and
    // globals.result.
    host.faults.newHandleFailAt = 1;
    EXPECT_EQ(allocateInfo(&globals), errNoMemory);
    EXPECT_EQ(globals.result, errNoMemory);
    EXPECT_EQ(host.block().keptInfo, nullptr);
}

}  // namespace
