// The built module loaded by path, as a host loads it: both exports found by name, and the
// entry point answering through the loaded copy.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "base/ResultCodes.h"
#if !defined(_WIN32)
#include "platform/NativePlatform.h"
#endif

namespace {

TEST(LoadedModuleTest, ExportsAreFoundByName) {
    ModuleLibrary module(defaultModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    EXPECT_NE(module.entryPoint(), nullptr);
    EXPECT_NE(module.dialogProc(), nullptr);
}

TEST(LoadedModuleTest, AMissingModuleIsReportedNotLoaded) {
    ModuleLibrary module(executableFolder() + "no-such-module.dll");
    EXPECT_FALSE(module.loaded());
    EXPECT_FALSE(module.error().empty());
}

TEST(LoadedModuleTest, TheLoadedEntryPointDispatches) {
    ModuleLibrary module(defaultModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    TestHost host(module.entryPoint());
    host.block().bufferBudget = 1;
    EXPECT_EQ(host.call(1), errNone);
    EXPECT_EQ(host.block().bufferBudget, 0);
    EXPECT_EQ(host.call(17), errBadParameters);
    EXPECT_EQ(host.call(-1), errBadParameters);
    EXPECT_EQ(host.report().newHandleCalls, 1);
    EXPECT_EQ(host.report().liveHandles, 1);
}

#if !defined(_WIN32)
// Windows runs the real box under a window system (tests/win32); here the model records it.
TEST(LoadedModuleTest, AboutUsesTheInstanceRecordedAtLoadTime) {
    ModuleLibrary module(defaultModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    TestHost host(module.entryPoint());
    HostPlatform platform = {nullptr};
    host.block().platform = &platform;
    nativeClearCalls();
    EXPECT_EQ(host.call(0), TestHost::resultSentinel);
    EXPECT_EQ(host.globalsSlot(), nullptr);
    ASSERT_EQ(nativeCalls().size(), 1u);
    EXPECT_EQ(nativeCalls()[0].name, "DialogBoxParamA");
    EXPECT_NE(nativeCalls()[0].args[0], 0) << "the load hook must record the module's instance";
    EXPECT_EQ(nativeCalls()[0].args[1], 16000);
}
#endif

}  // namespace
