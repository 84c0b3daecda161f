// The test host's own services, called through the tables the module receives: buffer and
// handle accounting, the descriptor reader and writer, the fault counters, and the support
// library's records.
#include <gtest/gtest.h>

#include "HostLibControl.h"
#include "TestHost.h"

#if !defined(_WIN32)
#include "platform/NativePlatform.h"
#endif

namespace {

// These tests play the module's part: they build a host with a null entry point, call its service
// tables directly, and compare the return values with the counters that report() gives. Failures
// are planned through host.faults before the calls they should hit, and a call number there counts
// from 1. The descriptor tests share a fixture that sets up scripting first, since the reader and
// writer are reached through its parameters. The library tests also use lock records kept outside
// the host, and the last test drives the about procedure by sending it messages.
const uint32_t keyPlatform = 0x506C7466;  // "Pltf"
const uint32_t keyDepth = 0x42744470;     // "BtDp"
const uint32_t keyCompress = 0x436D7072;  // "Cmpr"
const uint32_t typePlatform = 0x506C7466;
const uint32_t valueWindows = 0x57696E20;  // "Win "
const uint32_t valueOS2 = 0x4F533220;      // "OS2 "

TEST(TestHostBuffersTest, LocksReleasesAndMistakesAreCounted) {
    TestHost host(nullptr);
    BufferServices* buffers = host.block().buffers;
    int32_t first = 0;
    int32_t second = 0;
    ASSERT_EQ(buffers->allocate(100, &first), 0);
    ASSERT_EQ(buffers->allocate(50, &second), 0);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(first, second);

    uint8_t* memory = static_cast<uint8_t*>(buffers->lock(first, 1));
    ASSERT_NE(memory, nullptr);
    memory[99] = 1;  // the whole size is usable
    EXPECT_EQ(buffers->lock(first, 0), memory);  // the same place, with a wrong flag
    buffers->unlock(first);
    buffers->unlock(second);  // never locked
    // Two locks and one unlock leave a count of 1. The release goes through all the same and is
    // only counted as a mistake, so the id is dead from here on.
    buffers->release(first);  // still locked once
    EXPECT_EQ(buffers->lock(first, 1), nullptr);  // gone
    buffers->release(12345);

    int32_t third = 0;
    ASSERT_EQ(buffers->allocate(10, &third), 0);
    const HostReport report = host.report();
    EXPECT_EQ(report.allocateCalls, 3);
    EXPECT_EQ(report.liveBuffers, 2);
    // 100 + 50 = 150 is the highest total. After the release 50 bytes remain, and the third buffer
    // brings them to 60.
    EXPECT_EQ(report.peakBufferBytes, 150);  // the release came before the third buffer
    EXPECT_EQ(report.badLockFlags, 1);
    EXPECT_EQ(report.unlockOfUnlocked, 1);
    EXPECT_EQ(report.releaseOfLocked, 1);
    // The lock after the release and the release of 12345, an id that was never given out.
    EXPECT_EQ(report.badBufferIds, 2);
    // The balance is one sum over all buffers: +2 - 1 for the first, -1 for the second. Zero alone
    // therefore does not prove that each buffer was balanced; the two mistake counters above show
    // that.
    EXPECT_EQ(report.bufferLockBalance, 0);  // two locks of a live buffer, two unlocks
}

TEST(TestHostBuffersTest, OnlyTheChosenAllocationFailsWithTheChosenCode) {
    TestHost host(nullptr);
    host.faults.allocateFailAt = 2;
    host.faults.allocateCode = -34;
    BufferServices* buffers = host.block().buffers;
    int32_t id = 0;
    EXPECT_EQ(buffers->allocate(8, &id), 0);
    int32_t failed = 777;
    EXPECT_EQ(buffers->allocate(8, &failed), -34);
    // A failed allocation leaves the caller's id untouched.
    EXPECT_EQ(failed, 777);
    EXPECT_EQ(buffers->allocate(8, &id), 0);
    EXPECT_EQ(host.report().liveBuffers, 2);

    // The count starts again with the counters.
    host.resetCounters();
    EXPECT_EQ(buffers->allocate(8, &id), 0);
    // The reset restarts the call count but keeps the planned fault, so the second call after it
    // fails again.
    EXPECT_EQ(buffers->allocate(8, &id), -34);
}

TEST(TestHostHandlesTest, NewHandleFaultsDisposalAndTheHostsOwnHandles) {
    TestHost host(nullptr);
    host.faults.newHandleFailAt = 1;
    EXPECT_EQ(host.block().newHandle(16), nullptr);
    const Handle handle = host.block().newHandle(16);
    ASSERT_NE(handle, nullptr);
    const uint8_t* storage = static_cast<const uint8_t*>(*handle);
    for (int i = 0; i < 16; ++i) {
        // New storage holds a nonzero pattern, so code that expects a new handle to be zeroed
        // reads 0xCD instead.
        EXPECT_EQ(storage[i], 0xCD) << i;
    }
    const Handle own = host.newHandle(4);  // the host's: neither a call nor a fault
    EXPECT_TRUE(host.isLiveHandle(own));

    HandleServices* handles = host.block().handles;
    handles->dispose(handle);
    handles->dispose(handle);
    int cell = 0;
    // The address of a local variable stands for a handle the host never gave out. It must be
    // counted as unknown, like the second disposal above.
    handles->dispose(reinterpret_cast<Handle>(&cell));
    EXPECT_FALSE(host.isLiveHandle(handle));

    const HostReport report = host.report();
    // The refused call counts too, while host.newHandle(4) does not.
    EXPECT_EQ(report.newHandleCalls, 2);
    EXPECT_EQ(report.liveHandles, 1);
    EXPECT_EQ(report.disposeCalls, 3);
    EXPECT_EQ(report.disposeOfUnknown, 2);
}

TEST(TestHostHandlesTest, OnlyTheChosenTestAbortCallAnswersAndProgressIsKept) {
    TestHost host(nullptr);
    // The abort is a single answer, not a state: call 3 returns 1, and calls 4 and 5 return 0
    // again.
    host.faults.abortAtCall = 3;
    std::vector<int> answers;
    for (int i = 0; i < 5; ++i) {
        answers.push_back(host.block().testAbort());
        host.block().updateProgress(i + 1, 5);
    }
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 1, 0, 0}));
    const HostReport report = host.report();
    EXPECT_EQ(report.testAbortCalls, 5);
    ASSERT_EQ(report.progress.size(), 5u);
    EXPECT_EQ(report.progress[2], std::make_pair(3, 5));
}

TEST(TestHostHandlesTest, HooksSeeEveryProgressCallAndCanAnswerTestAbort) {
    TestHost host(nullptr);
    host.faults.abortAtCall = 1;
    std::vector<std::pair<int32_t, int32_t>> seen;
    int asked = 0;
    host.progressHook = [&](int32_t done, int32_t total) { seen.emplace_back(done, total); };
    // The hook keeps its own count and answers true at its third call. With the fault at call 1,
    // the answers become 1, 0, 1, 0.
    host.abortHook = [&] { return ++asked == 3; };
    std::vector<int> answers;
    for (int i = 0; i < 4; ++i) {
        answers.push_back(host.block().testAbort());
        host.block().updateProgress(i + 1, 4);
    }
    // The fault counter still answers at its call, and the hook is asked at every call.
    EXPECT_EQ(answers, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(seen, host.report().progress);
    EXPECT_EQ(seen.size(), 4u);
}

// Writes a descriptor the way the module records its choices, then reads it back.
class DescriptorTest : public ::testing::Test {
protected:
    DescriptorTest() : host(nullptr) { host.setScriptingWithoutDescriptor(0); }

    // Both tables are fetched at each use instead of being stored, so they follow a test that sets
    // up scripting again.
    DescriptorWriter* writer() { return host.scriptParams()->writer; }
    DescriptorReader* reader() { return host.scriptParams()->reader; }

    // Google Test builds a new fixture object for each test, so counters and faults do not carry
    // over.
    TestHost host;
};

TEST_F(DescriptorTest, WrittenItemsComeBackThroughTheReaderAsAHostHandle) {
    const DescriptorToken token = writer()->openWrite();
    ASSERT_NE(token, 0);
    EXPECT_EQ(writer()->writeEnum(token, keyPlatform, typePlatform, valueOS2), 0);
    // Only the low byte counts: 0x101 gives 1, so the item reads back as true.
    EXPECT_EQ(writer()->writeBool(token, keyCompress, 0x101), 0);
    EXPECT_EQ(writer()->writeEnum(token, keyPlatform, typePlatform, valueWindows), 0);  // replaces
    EXPECT_EQ(writer()->writeBool(token, keyDepth, 0x100), 0);  // the low byte alone: false
    ASSERT_EQ(writer()->closeWrite(token, &host.scriptParams()->descriptor), 0);

    const Handle descriptor = host.scriptParams()->descriptor;
    EXPECT_TRUE(host.isLiveHandle(descriptor));
    DescriptorItems items;
    ASSERT_TRUE(host.currentDescriptor(&items));
    // Replacing a value keeps the item's place: the platform key stays first although its last
    // write came after the compress key.
    const DescriptorItems expected = {
        {keyPlatform, false, typePlatform, valueWindows},
        {keyCompress, true, 0, 1},
        {keyDepth, true, 0, 0},
    };
    EXPECT_EQ(items, expected);

    const DescriptorToken reading = reader()->openRead(descriptor, nullptr);
    ASSERT_NE(reading, 0);
    EXPECT_NE(reading, token);
    uint32_t key = 0;
    ASSERT_NE(reader()->nextKey(reading, &key, nullptr, nullptr), 0);
    EXPECT_EQ(key, keyPlatform);
    uint8_t flag = 9;
    // A read of the wrong type is refused without using up the item, so the readEnum that follows
    // still gets its value.
    EXPECT_EQ(reader()->readBool(reading, &flag), hostDescriptorMisuse);  // an enumeration
    uint32_t value = 0;
    EXPECT_EQ(reader()->readEnum(reading, &value), 0);
    EXPECT_EQ(value, valueWindows);
    ASSERT_NE(reader()->nextKey(reading, &key, nullptr, nullptr), 0);
    EXPECT_EQ(key, keyCompress);
    EXPECT_EQ(reader()->readBool(reading, &flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_NE(reader()->nextKey(reading, &key, nullptr, nullptr), 0);
    EXPECT_EQ(reader()->readBool(reading, &flag), 0);
    EXPECT_EQ(flag, 0);
    // Zero marks the end of the keys, and after it there is no current item to read.
    EXPECT_EQ(reader()->nextKey(reading, &key, nullptr, nullptr), 0);
    EXPECT_EQ(reader()->readEnum(reading, &value), hostDescriptorMisuse);  // no current key
    reader()->closeRead(reading);

    // The module disposes of a descriptor it has read through the host's handle services.
    host.block().handles->dispose(descriptor);
    const HostReport report = host.report();
    EXPECT_EQ(report.disposeOfUnknown, 0);
    EXPECT_EQ(report.liveHandles, 0);
    // The readBool on an enumeration and the readEnum past the last key.
    EXPECT_EQ(report.descriptorMisuses, 2);
    EXPECT_EQ(report.descriptorOpenWrites, 1);
    EXPECT_EQ(report.descriptorCloseWrites, 1);
    EXPECT_EQ(report.descriptorOpenReads, 1);
    EXPECT_EQ(report.descriptorCloseReads, 1);
}

TEST_F(DescriptorTest, InjectedDescriptorFaultsHitOnlyTheirCall) {
    const DescriptorItems items = {{keyPlatform, false, typePlatform, valueOS2}, {keyCompress, true, 0, 1}};
    host.setScripting(1, items);
    host.faults.readEnumFailAt = 2;
    host.faults.writeBoolFailAt = 1;
    host.faults.closeWriteCode = -1708;
    // This one code serves the planned readEnum and writeBool failures, while closeWrite has a
    // code of its own.
    host.faults.descriptorCode = -1715;

    const DescriptorToken reading = reader()->openRead(host.scriptParams()->descriptor, nullptr);
    uint32_t key = 0;
    uint32_t value = 0;
    ASSERT_NE(reader()->nextKey(reading, &key, nullptr, nullptr), 0);
    EXPECT_EQ(reader()->readEnum(reading, &value), 0);
    EXPECT_EQ(reader()->readEnum(reading, &value), -1715);
    // The third read succeeds without another nextKey, so neither a good nor a failed read moves
    // past the current item.
    EXPECT_EQ(reader()->readEnum(reading, &value), 0);
    reader()->closeRead(reading);

    const DescriptorToken writing = writer()->openWrite();
    EXPECT_EQ(writer()->writeBool(writing, keyCompress, 1), -1715);
    EXPECT_EQ(writer()->writeBool(writing, keyCompress, 0), 0);
    Handle stored = nullptr;
    EXPECT_EQ(writer()->closeWrite(writing, &stored), -1708);
    // The failing close still hands over the descriptor, which the host then owns.
    EXPECT_TRUE(host.isLiveHandle(stored));
    EXPECT_EQ(writer()->closeWrite(writing, &stored), hostDescriptorMisuse);  // closed already

    // These two are switches, not call numbers. A failed open shows as token 0, not as an error
    // code.
    host.faults.openReadFails = true;
    host.faults.openWriteFails = true;
    EXPECT_EQ(reader()->openRead(host.scriptParams()->descriptor, nullptr), 0);
    EXPECT_EQ(writer()->openWrite(), 0);
}

TEST(TestHostLibraryTest, LocksAndCentringAreRecordedForTheReport) {
    // The library's records live outside any one host, so they are cleared before the host is
    // built.
    hostLibReset();
    TestHost host(nullptr);
    const Handle first = host.newHandle(8);
    const Handle second = host.newHandle(8);
    HLock(first);
    HLock(first);
    HLock(second);
    HUnlock(first);
    // A made-up value that is only recorded and compared; no window exists behind it.
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x5678));
    CenterWindow(window, 259);

    EXPECT_EQ(hostLibLockCount(first), 1);
    EXPECT_EQ(hostLibLockCount(second), 1);
    const HostReport report = host.report();
    // Three locks less one unlock, summed over both handles.
    EXPECT_EQ(report.handleLockBalance, 2);
    ASSERT_EQ(report.centerWindowCalls.size(), 1u);
    EXPECT_EQ(report.centerWindowCalls[0].window, window);
    EXPECT_EQ(report.centerWindowCalls[0].how, 259);

    // The report counts from the host's last reset, whatever the library saw before.
    host.resetCounters();
    HUnlock(second);
    // The lock on the second handle came before the reset, so only its unlock is counted: 0 - 1 =
    // -1.
    EXPECT_EQ(host.report().handleLockBalance, -1);
    EXPECT_TRUE(host.report().centerWindowCalls.empty());
}

TEST(TestHostLibraryTest, ModulesThatCannotBeUsedAreExplained) {
    const ModuleLibrary missing(executableFolder() + "no-such-module");
    EXPECT_FALSE(missing.loaded());
    EXPECT_NE(missing.error().find("no-such-module"), std::string::npos);

    // The support library loads, but is no module.
#if defined(_WIN32)
    const ModuleLibrary notAModule(executableFolder() + "HOSTLIB.dll");
#else
    const ModuleLibrary notAModule(executableFolder() + "libHOSTLIB.so");
#endif
    // The system handle and loaded() are separate answers: a library can be opened and still fail
    // as a module because its entry point is not found. The error then names the missing symbol.
    EXPECT_NE(notAModule.systemHandle(), nullptr) << notAModule.error();
    EXPECT_FALSE(notAModule.loaded());
    EXPECT_NE(notAModule.error().find("ENTRYPOINT1"), std::string::npos);

    // rfind with position 0 can match only at the start, so this checks that the default path
    // begins with the executable's folder.
    EXPECT_EQ(defaultModulePath().rfind(executableFolder(), 0), 0u);
}

#if !defined(_WIN32)
// Natively the about procedure runs against the dialog model.
TEST(TestHostLibraryTest, TheAboutProcedureStartsOnceAndEndsAtAClickAKeyOrACommand) {
    const UINT keyDown = 0x0100;
    const UINT leftButtonDown = 0x0201;
    for (UINT message : {keyDown, leftButtonDown, static_cast<UINT>(WM_COMMAND)}) {
        SCOPED_TRACE(message);
        // A new host for each message keeps the count of dialog starts at 1 in every round.
        TestHost host(nullptr);
        const HWND dialog = nativeCreateDialog({});
        EXPECT_NE(AboutDlgProc(dialog, WM_INITDIALOG, 0, 0), 0);
        // A message that must not end the dialog: it returns 0 and leaves the dialog open.
        EXPECT_EQ(AboutDlgProc(dialog, WM_ERASEBKGND, 0, 0), 0);
        EXPECT_FALSE(nativeDialogEnded(dialog, nullptr));
        // IDCANCEL goes along with all three messages, but only WM_COMMAND takes its result from
        // it. The key and the click end the dialog with IDOK.
        EXPECT_NE(AboutDlgProc(dialog, message, IDCANCEL, 0), 0);
        INT_PTR result = 0;
        EXPECT_TRUE(nativeDialogEnded(dialog, &result));
        EXPECT_EQ(result, message == WM_COMMAND ? IDCANCEL : IDOK);
        EXPECT_EQ(host.report().aboutDialogInits, 1);
        nativeDestroyDialog(dialog);
    }
}
#endif

}  // namespace
