// The entry point and the dispatcher: globals created on the first call that is not About,
// every selector routed, anything else refused, the result handed to the host's cell.
#include <gtest/gtest.h>

#include <cstring>

#include "TestHost.h"
#include "base/ModuleGlobals.h"
#include "base/Phases.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"

namespace {

// The first selector past the table: it names no phase.
const int16_t selectorOutsideTheTable = selectorWriteFinish + 1;

uint8_t* const pixelSentinel = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(0x1000));

ModuleGlobals* globalsOf(TestHost& host) {
    return static_cast<ModuleGlobals*>(*host.globalsSlot());
}

TEST(DispatcherTest, PrepareAndEmptyPhasesChangeOnlyWhatTheyOwn) {
    struct Case {
        int16_t selector;
        bool clearsBudget;
        bool clearsPixels;
    };
    // The prepare phases, and OptionsContinue and OptionsFinish, which do nothing. The other
    // phases are routed through the same table and tested with their families.
    const Case cases[] = {
        {selectorReadPrepare, true, false},     {selectorOptionsPrepare, true, false},
        {selectorOptionsContinue, false, false}, {selectorOptionsFinish, false, false},
        {selectorEstimatePrepare, true, true},  {selectorWritePrepare, true, true},
    };
    TestHost host(ENTRYPOINT1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        host.block().bufferBudget = 4096;
        host.block().pixels = pixelSentinel;
        EXPECT_EQ(host.call(c.selector), errNone);
        EXPECT_EQ(host.block().bufferBudget, c.clearsBudget ? 0 : 4096);
        EXPECT_EQ(host.block().pixels, c.clearsPixels ? nullptr : pixelSentinel);
        EXPECT_EQ(globalsOf(host)->params, &host.block());
    }
    EXPECT_EQ(host.report().newHandleCalls, 1);
}

TEST(DispatcherTest, SelectorsOutsideTheTableAreRefused) {
    for (int16_t selector : {selectorOutsideTheTable, int16_t(-1), int16_t(100), int16_t(-32768), int16_t(32767)}) {
        SCOPED_TRACE(selector);
        TestHost host(ENTRYPOINT1);
        host.block().bufferBudget = 4096;
        EXPECT_EQ(host.call(selector), errBadParameters);
        // The globals are created first, and the block is recorded; nothing else changes.
        ASSERT_NE(host.globalsSlot(), nullptr);
        EXPECT_EQ(globalsOf(host)->params, &host.block());
        EXPECT_EQ(host.block().bufferBudget, 4096);
        // The refusal is not remembered: the next call succeeds.
        EXPECT_EQ(host.call(selectorReadPrepare), errNone);
    }
}

TEST(DispatcherTest, TheFirstCallCreatesZeroedGlobals) {
    TestHost host(ENTRYPOINT1);
    ASSERT_EQ(host.call(selectorReadPrepare), errNone);
    ASSERT_NE(host.globalsSlot(), nullptr);
    EXPECT_EQ(host.report().newHandleCalls, 1);
    EXPECT_TRUE(host.isLiveHandle(host.globalsSlot()));
    // The host fills new storage with 0xCD; every byte after params and result must be 0.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(globalsOf(host));
    for (size_t i = offsetof(ModuleGlobals, diskRowBytes); i < sizeof(ModuleGlobals); ++i) {
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
    // Later calls reuse the same globals.
    const Handle first = host.globalsSlot();
    host.call(selectorOptionsPrepare);
    EXPECT_EQ(host.globalsSlot(), first);
    EXPECT_EQ(host.report().newHandleCalls, 1);
}

TEST(DispatcherTest, NoMemoryForTheGlobalsIsReportedAndRetried) {
    TestHost host(ENTRYPOINT1);
    host.faults.newHandleFailAt = 1;
    host.block().bufferBudget = 4096;
    EXPECT_EQ(host.call(selectorReadPrepare), errNoMemory);
    EXPECT_EQ(host.globalsSlot(), nullptr);
    EXPECT_EQ(host.block().bufferBudget, 4096) << "no handler may run without globals";
    EXPECT_EQ(host.call(selectorReadPrepare), errNone);
    EXPECT_NE(host.globalsSlot(), nullptr);
    EXPECT_EQ(host.block().bufferBudget, 0);
    EXPECT_EQ(host.report().newHandleCalls, 2);
}

TEST(DispatcherTest, AboutWithoutGlobalsCreatesNoneAndLeavesTheCellAlone) {
    TestHost host(ENTRYPOINT1);
    EXPECT_EQ(host.call(selectorAbout), TestHost::resultSentinel);
    EXPECT_EQ(host.globalsSlot(), nullptr);
    EXPECT_EQ(host.report().newHandleCalls, 0);
}

TEST(DispatcherTest, ResultIsClearedBeforeEachPhase) {
    TestHost host(ENTRYPOINT1);
    EXPECT_EQ(host.call(selectorOutsideTheTable), errBadParameters);
    EXPECT_EQ(globalsOf(host)->result, errBadParameters);
    EXPECT_EQ(host.call(selectorOptionsContinue), errNone);
    EXPECT_EQ(globalsOf(host)->result, errNone);
}

}  // namespace
