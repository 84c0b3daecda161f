// The dialog step: the fixed choices, and the 3D-controls library loaded by its full path in
// the system folder, registered and released within the step, only where the system needs it.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "base/ModuleGlobals.h"
#include "base/ModuleStatics.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"

#if !defined(_WIN32)
#include "platform/NativePlatform.h"

namespace {

// The tests register fake libraries under a chosen path, run the options phase through the host,
// and then look at two records: the log of load and free requests, and the calls that reached the
// fake routines. The libraries and skipCtl3d must be set before runStep, since the whole load,
// register and release sequence happens inside it. The module statics involved are saved and put
// back around each test.
const char systemLibrary[] = "C:\\Windows\\system32\\CTL3D32.DLL";
// A recognisable value that is only passed along and compared, so no real module has to stand
// behind it.
HINSTANCE const instance = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7700));

struct Ctl3dCalls {
    std::vector<std::string> names;
    std::vector<HINSTANCE> instances;
    // Copied while the register routine runs, because the step has cleared subclassDlgFn again by
    // the time the test can look.
    FARPROC subclassDuringRegister = nullptr;
};
// The fakes are plain function pointers without a context argument, so their record has to be
// global; the fixture empties it before each test.
Ctl3dCalls seen;

BOOL fakeRegister(HINSTANCE given) {
    seen.names.push_back("Ctl3dRegister");
    seen.instances.push_back(given);
    seen.subclassDuringRegister = subclassDlgFn;
    return 1;
}

BOOL fakeUnregister(HINSTANCE given) {
    seen.names.push_back("Ctl3dUnregister");
    seen.instances.push_back(given);
    return 1;
}

void fakeSubclass() {}

// The result has lost its real signature and must be cast back to a routine taking an HINSTANCE
// before it is called.
FARPROC address(BOOL (*routine)(HINSTANCE)) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(routine));
}

class OptionsDialogStepTest : public ::testing::Test {
protected:
    OptionsDialogStepTest() : host(ENTRYPOINT1) {
        nativeClearLibraries();
        seen = Ctl3dCalls();
        savedSkip = skipCtl3d;
        savedInstance = moduleInstance;
        moduleInstance = instance;
    }
    ~OptionsDialogStepTest() override {
        nativeClearLibraries();
        skipCtl3d = savedSkip;
        moduleInstance = savedInstance;
    }
    // OptionsStart without scripting runs the dialog step.
    void runStep() {
        ASSERT_EQ(host.runOptions(HostImage::make(modeRGB, 4, 4)), 0);
        // The globals live behind the host's slot and are picked up after the options phase has
        // run, so the pointer stays null until then.
        globals = static_cast<ModuleGlobals*>(*host.globalsSlot());
    }

    TestHost host;
    ModuleGlobals* globals = nullptr;
    uint32_t savedSkip = 0;
    HINSTANCE savedInstance = nullptr;
};

TEST_F(OptionsDialogStepTest, TheLibraryFrameAroundTheChoices) {
    skipCtl3d = 0;
    nativeRegisterLibrary(systemLibrary, {{"Ctl3dRegister", address(fakeRegister)},
                                          {"Ctl3dUnregister", address(fakeUnregister)},
                                          {"Ctl3dSubclassDlgEx", fakeSubclass}});
    runStep();
    const NativeLibraryLog& log = nativeLibraryLog();
    EXPECT_EQ(log.loadRequests, std::vector<std::string>{systemLibrary});
    EXPECT_EQ(log.loads, 1);
    EXPECT_EQ(log.frees, 1);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"Ctl3dRegister", "Ctl3dUnregister"}));
    EXPECT_EQ(seen.instances, (std::vector<HINSTANCE>{instance, instance}));
    // The dialog procedure finds the subclassing routine while the library is loaded only.
    EXPECT_EQ(seen.subclassDuringRegister, fakeSubclass);
    EXPECT_EQ(subclassDlgFn, nullptr);
    EXPECT_EQ(dialogGlobals, globals);
    EXPECT_EQ(globals->optDepth, 24);
    EXPECT_EQ(globals->optCompress, 0);
    EXPECT_EQ(globals->optOS2, 0);
}

TEST_F(OptionsDialogStepTest, ALibraryPlantedUnderTheBareNameIsNotLoaded) {
    skipCtl3d = 0;
    nativeRegisterLibrary("CTL3D32.DLL", {{"Ctl3dRegister", address(fakeRegister)}});
    runStep();
    // The request names the full path, under which nothing is registered. The load therefore
    // fails, no routine is called, and the default choices are still set.
    EXPECT_EQ(nativeLibraryLog().loadRequests, std::vector<std::string>{systemLibrary});
    EXPECT_EQ(nativeLibraryLog().loads, 0);
    EXPECT_TRUE(seen.names.empty());
    EXPECT_EQ(globals->optDepth, 24);
}

TEST_F(OptionsDialogStepTest, MissingEntryPointsAreNotCalled) {
    skipCtl3d = 0;
    nativeRegisterLibrary(systemLibrary, {{"Ctl3dUnregister", address(fakeUnregister)}});
    runStep();
    EXPECT_EQ(nativeLibraryLog().loads, 1);
    EXPECT_EQ(nativeLibraryLog().frees, 1);
    // Without the register routine the step still goes on to call the unregister routine and to
    // free the library once.
    EXPECT_EQ(seen.names, std::vector<std::string>{"Ctl3dUnregister"});
    EXPECT_EQ(subclassDlgFn, nullptr);
}

TEST_F(OptionsDialogStepTest, NewerSystemsLoadNothing) {
    skipCtl3d = 1;
    // The library is available here, so an attempt to load it would show in the log.
    nativeRegisterLibrary(systemLibrary, {{"Ctl3dRegister", address(fakeRegister)}});
    runStep();
    EXPECT_TRUE(nativeLibraryLog().loadRequests.empty());
    EXPECT_EQ(nativeLibraryLog().frees, 0);
    EXPECT_TRUE(seen.names.empty());
    EXPECT_EQ(dialogGlobals, globals);
    EXPECT_EQ(globals->optDepth, 24);
}

}  // namespace
#endif
