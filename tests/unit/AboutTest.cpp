// About through the entry point: the box opens from template 16000 with the host library's
// procedure, owned by the window of the host's platform record.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestHost.h"
#include "base/ModuleStatics.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"

#if !defined(_WIN32)
#include "platform/NativePlatform.h"

namespace {

HWND const ownerWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242));

const NativeCall* lastDialogCall() {
    const NativeCall* found = nullptr;
    for (const NativeCall& call : nativeCalls()) {
        if (call.name == "DialogBoxParamA") {
            found = &call;
        }
    }
    return found;
}

void expectAboutBoxOpened() {
    const NativeCall* call = lastDialogCall();
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->args.size(), 5u);
    EXPECT_EQ(call->args[0], reinterpret_cast<intptr_t>(moduleInstance));
    EXPECT_EQ(call->args[1], 16000);
    EXPECT_EQ(call->args[2], reinterpret_cast<intptr_t>(ownerWindow));
    EXPECT_EQ(call->args[3], reinterpret_cast<intptr_t>(&AboutDlgProc));
    EXPECT_EQ(call->args[4], 0);
}

TEST(AboutTest, WithoutGlobalsOnlyThePlatformFieldOfAShortBlockIsRead) {
    nativeClearCalls();
    HostPlatform platform = {ownerWindow};
    // Exactly the 4-byte block (a pointer wide here); the sanitizer catches any read past it.
    AboutParamBlock* shortBlock = static_cast<AboutParamBlock*>(std::malloc(sizeof(AboutParamBlock)));
    shortBlock->platform = &platform;
    Handle slot = nullptr;
    int16_t result = 0x5A5A;
    ENTRYPOINT1(0, reinterpret_cast<FormatParamBlock*>(shortBlock), &slot, &result);
    std::free(shortBlock);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(result, 0x5A5A);
    expectAboutBoxOpened();
}

// A host may pass the short block once globals exist too: the phase reads its first field and
// nothing else, neither the file handle nor any other field a full block holds.
TEST(AboutTest, WithGlobalsOnlyThePlatformFieldOfAShortBlockIsRead) {
    TestHost host(ENTRYPOINT1);
    ASSERT_EQ(host.call(1), errNone);
    ASSERT_NE(host.globalsSlot(), nullptr);
    nativeClearCalls();
    HostPlatform platform = {ownerWindow};
    AboutParamBlock* shortBlock = static_cast<AboutParamBlock*>(std::malloc(sizeof(AboutParamBlock)));
    shortBlock->platform = &platform;
    int16_t result = 0x5A5A;
    ENTRYPOINT1(0, reinterpret_cast<FormatParamBlock*>(shortBlock), &host.globalsSlot(), &result);
    std::free(shortBlock);
    EXPECT_EQ(result, errNone);
    expectAboutBoxOpened();
    // The globals still serve the next phase with the host's full block.
    EXPECT_EQ(host.call(1), errNone);
}

TEST(AboutTest, WithGlobalsTheBoxOpensFromTheFullBlock) {
    TestHost host(ENTRYPOINT1);
    HostPlatform platform = {ownerWindow};
    host.block().platform = &platform;
    ASSERT_EQ(host.call(1), errNone);
    nativeClearCalls();
    EXPECT_EQ(host.call(0), errNone);
    expectAboutBoxOpened();
}

}  // namespace
#endif
