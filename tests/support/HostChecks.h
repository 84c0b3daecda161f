// Checks of what the test host saw, shared by the read, save and fault tests.
#pragma once

#include <gtest/gtest.h>

#include "TestHost.h"

// Every buffer the module obtained is unlocked and released, each exactly once, and every lock
// passed the flag 1.
inline void expectBuffersGivenBack(const HostReport& report) {
    EXPECT_EQ(report.liveBuffers, 0);
    EXPECT_EQ(report.bufferLockBalance, 0);
    EXPECT_EQ(report.unlockOfUnlocked, 0);
    EXPECT_EQ(report.releaseOfLocked, 0);
    EXPECT_EQ(report.badBufferIds, 0);
    EXPECT_EQ(report.badLockFlags, 0);
}
