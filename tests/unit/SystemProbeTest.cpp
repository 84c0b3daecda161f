// The system probe and the library entry point: the two look flags from the Windows version.
#include <gtest/gtest.h>

#include "base/ModuleStatics.h"
#include "entry/LibraryEntry.h"
#include "entry/SystemProbe.h"
#if !defined(_WIN32)
#include "platform/NativePlatform.h"
#endif

namespace {

void clearFlags() {
    newLook = 0;
    skipCtl3d = 0;
}

struct SystemCase {
    const char* name;
    uint32_t version;  // as GetVersion answers
    uint32_t newLook;
    uint32_t skipCtl3d;
};

// Windows NT 4.0, Windows 95, Windows 98, Windows NT 3.51, Windows 3.1 with 32-bit extensions,
// Windows NT 6.1.
const SystemCase systems[] = {
    {"NT 4.0", 0x05650004, 0, 1}, {"95", 0xC3B60004, 1, 1},   {"98", 0xC0000A04, 1, 1},
    {"NT 3.51", 0x04213303, 0, 0}, {"3.1", 0x80000A03, 0, 0}, {"NT 6.1", 0x1DB10106, 0, 1},
};

TEST(SystemProbeTest, FlagsFollowPlatformAndMajorVersion) {
    for (const SystemCase& s : systems) {
        SCOPED_TRACE(s.name);
        clearFlags();
        applySystemVersion(s.version);
        EXPECT_EQ(newLook, s.newLook);
        EXPECT_EQ(skipCtl3d, s.skipCtl3d);
        // Repeated runs, as at every thread notification, leave the same values.
        applySystemVersion(s.version);
        EXPECT_EQ(newLook, s.newLook);
        EXPECT_EQ(skipCtl3d, s.skipCtl3d);
    }
}

TEST(SystemProbeTest, SkipCtl3dIsNeverSetBack) {
    clearFlags();
    applySystemVersion(0xC3B60004);
    applySystemVersion(0x80000A03);
    EXPECT_EQ(newLook, 0u);
    EXPECT_EQ(skipCtl3d, 1u);
}

#if !defined(_WIN32)
TEST(SystemProbeTest, ProbeAsksTheSystemForItsVersion) {
    for (const SystemCase& s : systems) {
        SCOPED_TRACE(s.name);
        newLook = 1 - s.newLook;
        skipCtl3d = 0;
        nativeSetVersion(s.version);
        probeSystem();
        EXPECT_EQ(newLook, s.newLook);
        EXPECT_EQ(skipCtl3d, s.skipCtl3d);
    }
    nativeSetVersion(0x1DB10106);
}
#else
// Wine answers as a Windows NT of major version 4 or later: the probe gives the plain look and
// no 3D-controls library, starting from the opposite values.
TEST(SystemProbeTest, ProbeAsksTheSystemForItsVersion) {
    const DWORD version = GetVersion();
    ASSERT_EQ(version & 0x80000000u, 0u) << "the system is not an NT";
    ASSERT_GE(version & 0xFFu, 4u) << "major version";
    newLook = 1;
    skipCtl3d = 0;
    probeSystem();
    EXPECT_EQ(newLook, 0u);
    EXPECT_EQ(skipCtl3d, 1u);
}
#endif

TEST(SystemProbeTest, LibraryEntryKeepsTheInstanceFromProcessAttachOnly) {
    HINSTANCE attached = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x10000000));
    HINSTANCE other = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x20000000));
    EXPECT_EQ(libraryEntry(attached, DLL_PROCESS_ATTACH, nullptr), 1);
    EXPECT_EQ(moduleInstance, attached);
    for (DWORD reason : {DWORD(DLL_THREAD_ATTACH), DWORD(DLL_THREAD_DETACH), DWORD(DLL_PROCESS_DETACH)}) {
        clearFlags();
        EXPECT_EQ(libraryEntry(other, reason, nullptr), 1);
        EXPECT_EQ(moduleInstance, attached);
        // Every notification probes the system again.
        uint32_t look = newLook, skip = skipCtl3d;
        clearFlags();
        probeSystem();
        EXPECT_EQ(newLook, look);
        EXPECT_EQ(skipCtl3d, skip);
    }
    moduleInstance = nullptr;
}

}  // namespace
