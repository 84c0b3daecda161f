// The "BMP Options" dialog procedure over the native dialog model: the controls it sets up for
// each kind of document, every command, OK and Cancel, the Windows 95 painting, and the lock
// on the document's record, taken and given back within every message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostLibControl.h"
#include "OptionsDialogCases.h"
#include "TestHost.h"
#include "base/ModuleStatics.h"
#include "entry/EntryPoint.h"
#include "entry/SystemProbe.h"
#include "format/BmpInfo.h"
#include "host/HostCalls.h"

#if !defined(_WIN32)
#include "platform/NativePlatform.h"

namespace {

// Messages the procedure passes over.
const UINT otherMessages[] = {
    0x0002,  // WM_DESTROY
    0x000F,  // WM_PAINT
    0x0030,  // WM_SETFONT
    0x0133,  // WM_CTLCOLOREDIT
    0x0136,  // WM_CTLCOLORDLG
    0x0200,  // WM_MOUSEMOVE
};

// The model dialog is built from these ids in place of a resource template. Ids outside the option
// range and the two buttons serve as commands that the procedure does not know.
const std::vector<int> templateControls = {100, 101, 102, 103, 104, 105, 106, IDOK, IDCANCEL};

// In the layout of GetVersion the low byte is the major version, 4, and the next byte the minor,
// 0. The set top bit marks the Windows 9x line.
const DWORD windows95 = 0xC3B60004;

// The lock count of the record at every dialog or drawing call the procedure makes.
Handle observedRecord = nullptr;
// Filled by the observer during a message and emptied by send before each one, so it holds the
// counts of a single message.
std::vector<int> lockCountsSeen;
void noteLockCount(const NativeCall&) {
    lockCountsSeen.push_back(hostLibLockCount(observedRecord));
}

// The subclassing routine of the 3D-controls library, as the dialog step leaves it.
struct SubclassCall {
    HWND dialog;
    DWORD controlKinds;
    // Taken inside the call, since the lock is given back before BMPProc returns and could not be
    // seen afterwards.
    int lockCount;
};
std::vector<SubclassCall> subclassCalls;
// The procedure reaches this through a FARPROC, so the compiler cannot check the match: calling
// convention and parameters must be those the procedure casts to.
BOOL WINAPI recordSubclass(HWND dialog, DWORD controlKinds) {
    subclassCalls.push_back(SubclassCall{dialog, controlKinds, hostLibLockCount(observedRecord)});
    return 1;
}

// Only used as trace text, so that a failed check on one control shows the state of the whole
// group.
std::string describe(HWND dialog) {
    std::string text;
    for (int id = firstOptionControl; id <= lastOptionControl; ++id) {
        text += std::to_string(id) + (nativeIsChecked(dialog, id) ? " checked" : " clear") +
                (nativeIsEnabled(dialog, id) ? " enabled; " : " disabled; ");
    }
    return text;
}

// The lists name the exceptions: a control in neither list is expected to be clear and enabled.
void expectStates(HWND dialog, const ControlStates& expected) {
    for (int id = firstOptionControl; id <= lastOptionControl; ++id) {
        EXPECT_EQ(nativeIsChecked(dialog, id), listed(expected.checked, id)) << "control " << id;
        EXPECT_EQ(nativeIsEnabled(dialog, id), !listed(expected.disabled, id)) << "control " << id;
    }
}

// The procedure runs on what the options phase leaves: dialogGlobals pointing at the globals,
// whose block holds the image mode and the document's record in keptInfo.
class OptionsDialogTest : public ::testing::Test {
protected:
    OptionsDialogTest() : host(ENTRYPOINT1) {}

    void SetUp() override {
        // These statics outlive the test, so their values are taken before anything below changes
        // them and are put back in TearDown.
        savedNewLook = newLook;
        savedSkipCtl3d = skipCtl3d;
        savedGlobals = dialogGlobals;
        savedSubclass = subclassDlgFn;
        newLook = 0;
        subclassDlgFn = nullptr;
        hostLibReset();
        host.block().keptInfo = host.newHandle(sizeof(BmpInfo));
        *record() = BmpInfo{};
        globals.params = &host.block();
        dialogGlobals = &globals;
        // Set once the handle exists and before the observer is installed, because the observer
        // looks up the lock count of this handle.
        observedRecord = host.block().keptInfo;
        lockCountsSeen.clear();
        subclassCalls.clear();
        nativeSetCallObserver(noteLockCount);
        nativeClearCalls();
        dialog = nativeCreateDialog(templateControls);
    }

    void TearDown() override {
        // The observer goes first, so that destroying the dialog cannot trigger it.
        nativeSetCallObserver(nullptr);
        nativeDestroyDialog(dialog);
        newLook = savedNewLook;
        skipCtl3d = savedSkipCtl3d;
        dialogGlobals = savedGlobals;
        subclassDlgFn = savedSubclass;
    }

    // Reaches the record without taking a lock, so test code can change it without disturbing the
    // counts that send compares.
    BmpInfo* record() { return handleStorage<BmpInfo>(host.block().keptInfo); }

    // One message; the record's lock is the same after it as before, and held at every call
    // the procedure makes while handling it.
    INT_PTR send(UINT message, WPARAM wParam = 0) {
        const Handle kept = host.block().keptInfo;
        const int before = hostLibLockCount(kept);
        lockCountsSeen.clear();
        const INT_PTR answer = BMPProc(dialog, message, wParam, 0);
        EXPECT_EQ(hostLibLockCount(kept), before) << "after message " << message;
        EXPECT_EQ(hostLibLockBalance(), 0) << "after message " << message;
        for (int count : lockCountsSeen) {
            // With a count of 0 before the message, each recorded call must see 1. A message that
            // makes no calls leaves the list empty, and then only the checks before and after
            // apply.
            EXPECT_EQ(count, before + 1) << "the record is locked while message " << message << " is handled";
        }
        return answer;
    }

    // The mode, the colour count and the record are filled in before WM_INITDIALOG is sent,
    // because the procedure derives the control states from them while handling it.
    void openWith(const DialogDocument& document) {
        host.block().mode = document.mode;
        globals.colorCount = document.colorCount;
        record()->isOS2 = document.isOS2;
        record()->biBitCount = document.biBitCount;
        record()->biCompression = document.biCompression;
        ASSERT_EQ(send(WM_INITDIALOG), 1);
    }

    // A click reaches only an enabled control; either way the dialog gets the command.
    void perform(const DialogStep& step) {
        if (step.click) {
            ASSERT_TRUE(nativeIsEnabled(dialog, step.id)) << "a click on disabled control " << step.id;
        }
        // The low word of wParam is the control id; the notification code in the high word stays
        // 0.
        const INT_PTR answer = send(WM_COMMAND, static_cast<WPARAM>(step.id));
        // An option control or a button must be answered with 1, and a foreign id with 0 so that
        // it counts as not handled.
        const bool known = step.id == IDOK || step.id == IDCANCEL ||
                           (step.id >= firstOptionControl && step.id <= lastOptionControl);
        EXPECT_EQ(answer, known ? 1 : 0) << "command " << step.id;
    }

    // Call this before openWith. The preset values then show whether a choice was stored by OK or
    // left alone by Cancel.
    void presetChoices() {
        globals.optDepth = presetDepth;
        globals.optCompress = presetCompress;
        globals.optOS2 = presetOS2;
    }

    TestHost host;
    ModuleGlobals globals = {};
    HWND dialog = nullptr;
    uint32_t savedNewLook = 0;
    uint32_t savedSkipCtl3d = 0;
    ModuleGlobals* savedGlobals = nullptr;
    FARPROC savedSubclass = nullptr;
};

TEST_F(OptionsDialogTest, InitialStatesFollowTheImageModeAndTheRecord) {
    for (const InitialCase& c : initialCases()) {
        SCOPED_TRACE(c.name);
        nativeDestroyDialog(dialog);
        // A new dialog for each case keeps checks and disabled controls of the previous one from
        // hiding a state that initialisation failed to set.
        dialog = nativeCreateDialog(templateControls);
        openWith(c.document);
        SCOPED_TRACE(describe(dialog));
        expectStates(dialog, c.expected);
    }
}

TEST_F(OptionsDialogTest, InitialisationCentresTheDialogAndSubclassesOnlyWhenTheLibraryIsLoaded) {
    openWith(dialogDocuments::indexed16Depth4);
    ASSERT_EQ(hostLibCenterCallCount(), 1);
    HWND centred = nullptr;
    int32_t how = 0;
    ASSERT_EQ(hostLibCenterCall(0, &centred, &how), 1);
    EXPECT_EQ(centred, dialog);
    EXPECT_EQ(how, 259);
    EXPECT_TRUE(subclassCalls.empty());

    // Installed after the first initialisation, so the same test covers both the absent and the
    // present routine.
    subclassDlgFn = reinterpret_cast<FARPROC>(&recordSubclass);
    openWith(dialogDocuments::indexed16Depth4);
    ASSERT_EQ(subclassCalls.size(), 1u);
    EXPECT_EQ(subclassCalls[0].dialog, dialog);
    EXPECT_EQ(subclassCalls[0].controlKinds, 0xFFFFu);
    EXPECT_EQ(subclassCalls[0].lockCount, 1) << "subclassing runs inside the message, under the lock";
    // The centring log runs on from the first initialisation, hence 2: subclassing does not
    // replace centring.
    EXPECT_EQ(hostLibCenterCallCount(), 2);
}

TEST_F(OptionsDialogTest, CommandsKeepTheCompressionBoxConsistent) {
    for (const CommandCase& c : commandCases()) {
        SCOPED_TRACE(c.name);
        nativeDestroyDialog(dialog);
        dialog = nativeCreateDialog(templateControls);
        openWith(c.document);
        // The order matters, since one choice can enable or disable the control of the next, and
        // perform refuses a click on a disabled one.
        for (const DialogStep& step : c.steps) {
            perform(step);
        }
        SCOPED_TRACE(describe(dialog));
        expectStates(dialog, c.expected);
        // Option commands must leave the dialog open; the null argument means that the end value
        // is not wanted.
        EXPECT_FALSE(nativeDialogEnded(dialog, nullptr));
    }
}

TEST_F(OptionsDialogTest, TheNotificationCodeIsNotExamined) {
    openWith(dialogDocuments::indexed16Depth4);
    // The code 5 sits in the high word above the control id. The command must act as it does with
    // code 0, moving the check from 4 bits to 8.
    const WPARAM clickedWithCode = (static_cast<WPARAM>(5) << 16) | controlDepth8;
    EXPECT_EQ(send(WM_COMMAND, clickedWithCode), 1);
    EXPECT_TRUE(nativeIsChecked(dialog, controlDepth8));
    EXPECT_FALSE(nativeIsChecked(dialog, controlDepth4));
}

TEST_F(OptionsDialogTest, OkStoresTheChoicesAndCancelLeavesThem) {
    for (const ChoiceCase& c : choiceCases()) {
        SCOPED_TRACE(c.name);
        nativeDestroyDialog(dialog);
        dialog = nativeCreateDialog(templateControls);
        // Done before the dialog opens, so in the Cancel cases a store made by initialisation or
        // by an option command would show up as well.
        presetChoices();
        openWith(c.document);
        for (const DialogStep& step : c.steps) {
            perform(step);
        }
        perform(click(c.closeWith));
        INT_PTR ended = 0;
        ASSERT_TRUE(nativeDialogEnded(dialog, &ended));
        // The dialog ends with the id of the button that closed it, which tells its caller OK from
        // Cancel.
        EXPECT_EQ(ended, c.closeWith);
        EXPECT_EQ(globals.optDepth, c.optDepth);
        EXPECT_EQ(globals.optCompress, c.optCompress);
        EXPECT_EQ(globals.optOS2, c.optOS2);
    }
}

TEST_F(OptionsDialogTest, OkReadsTheChoicesFromTheControlsNotTheRecord) {
    openWith(dialogDocuments::indexed16Depth4);
    // The record changes behind the open dialog; the user's controls decide.
    record()->isOS2 = 1;
    record()->biBitCount = 24;
    // The depth is chosen before the compression box, whose click requires it to be enabled at
    // that moment.
    perform(click(controlDepth8));
    perform(click(controlCompress));
    perform(click(IDOK));
    EXPECT_EQ(globals.optDepth, 8);
    EXPECT_EQ(globals.optCompress, 1);
    EXPECT_EQ(globals.optOS2, 0);
}

TEST_F(OptionsDialogTest, WithoutNewLookEraseAndColourMessagesPaintNothing) {
    openWith(dialogDocuments::rgb);
    const HDC context = nativeDeviceContext();
    for (UINT message : {WM_ERASEBKGND, WM_CTLCOLORBTN, WM_CTLCOLORSTATIC}) {
        SCOPED_TRACE(message);
        // Initialisation has made calls of its own; they are dropped so that the check below sees
        // this message alone.
        nativeClearCalls();
        EXPECT_EQ(send(message, reinterpret_cast<WPARAM>(context)), 0);
        // The streamed text is evaluated only when the check fails, that is when the list has a
        // first element to name.
        EXPECT_TRUE(nativeCalls().empty()) << nativeCalls().front().name;
    }
}

// Repeats the dialog tests' setup on a system reported as Windows 95. Setup and teardown are
// nested: the base fixture prepares first and restores last, so the changes made here are undone
// while its dialog still exists.
class NewLookTest : public OptionsDialogTest {
protected:
    void SetUp() override {
        OptionsDialogTest::SetUp();
        nativeSetVersion(windows95);
        // Must follow both the base setup, which forces newLook to 0, and the version change, from
        // which the probe derives the new value.
        probeSystem();
        ASSERT_EQ(newLook, 1u);
        // Read before the test colour replaces it, since TearDown puts this value back.
        savedFace = GetSysColor(COLOR_BTNFACE);
        nativeSetButtonFaceColor(face);
        GetClientRect(dialog, &client);
        openWith(dialogDocuments::indexed256Rle8);
        // Drops the calls made by the setup itself, such as GetSysColor and GetClientRect; the
        // tests expect exactly one of each during an erase.
        nativeClearCalls();
    }
    void TearDown() override {
        nativeSetButtonFaceColor(savedFace);
        nativeSetVersion(savedVersion);
        OptionsDialogTest::TearDown();
    }

    // The calls of one name, in order.
    std::vector<NativeCall> callsNamed(const std::string& name) const {
        std::vector<NativeCall> found;
        for (const NativeCall& call : nativeCalls()) {
            if (call.name == name) {
                found.push_back(call);
            }
        }
        return found;
    }
    // An absent name yields the length of the list, which is past every real position. A missing
    // second call would therefore pass an order check, so the tests assert its presence
    // beforehand.
    size_t positionOf(const std::string& name) const {
        for (size_t i = 0; i < nativeCalls().size(); ++i) {
            if (nativeCalls()[i].name == name) {
                return i;
            }
        }
        return nativeCalls().size();
    }

    // The three colour bytes differ, so a swap of red and blue would be noticed.
    const COLORREF face = 0x00336699;
    // Initialised when the fixture is constructed, before SetUp changes the reported version.
    const DWORD savedVersion = GetVersion();
    COLORREF savedFace = 0;
    RECT client = {};
    const HDC context = nativeDeviceContext();
    // The log keeps arguments as integers, so the handle is held in the same form for comparison.
    const intptr_t contextArg = reinterpret_cast<intptr_t>(nativeDeviceContext());
};

TEST_F(NewLookTest, EraseFillsTheClientAreaWithTheButtonFace) {
    // A nonzero answer to WM_ERASEBKGND tells Windows that the background is done and needs no
    // further erasing.
    EXPECT_EQ(send(WM_ERASEBKGND, reinterpret_cast<WPARAM>(context)), 1);

    const std::vector<NativeCall> colours = callsNamed("GetSysColor");
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].args, std::vector<intptr_t>({COLOR_BTNFACE}));
    const std::vector<NativeCall> background = callsNamed("SetBkColor");
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(background[0].args, std::vector<intptr_t>({contextArg, static_cast<intptr_t>(face)}));
    const std::vector<NativeCall> area = callsNamed("GetClientRect");
    ASSERT_EQ(area.size(), 1u);
    EXPECT_EQ(area[0].args, std::vector<intptr_t>({reinterpret_cast<intptr_t>(dialog)}));

    const std::vector<NativeCall> fills = callsNamed("ExtTextOutA");
    ASSERT_EQ(fills.size(), 1u);
    const std::vector<intptr_t>& fill = fills[0].args;
    // The eight parameters of ExtTextOutA become eleven logged values, because the rectangle is
    // stored as its four edges at positions 4 to 7.
    ASSERT_EQ(fill.size(), 11u);
    EXPECT_EQ(fill[0], contextArg);
    EXPECT_EQ(fill[1], 0);
    EXPECT_EQ(fill[2], 0);
    EXPECT_EQ(fill[3], ETO_OPAQUE);
    EXPECT_EQ(std::vector<intptr_t>(fill.begin() + 4, fill.begin() + 8),
              std::vector<intptr_t>({client.left, client.top, client.right, client.bottom}));
    const char* text = reinterpret_cast<const char*>(fill[8]);
    // Both a null pointer and an empty string are accepted, since with a count of 0 neither draws
    // a character.
    EXPECT_TRUE(text == nullptr || text[0] == '\0') << "no text is drawn";
    EXPECT_EQ(fill[9], 0) << "no characters";
    EXPECT_EQ(fill[10], 0) << "no spacing array";
    // The opaque fill takes the background colour that is set when it draws.
    EXPECT_LT(positionOf("SetBkColor"), positionOf("ExtTextOutA"));
    EXPECT_LT(positionOf("GetClientRect"), positionOf("ExtTextOutA"));
}

TEST_F(NewLookTest, ColourMessagesSetATransparentButtonFaceBackgroundAndGiveNoBrush) {
    for (UINT message : {WM_CTLCOLORBTN, WM_CTLCOLORSTATIC}) {
        SCOPED_TRACE(message);
        nativeClearCalls();
        // The answer is 0 although the procedure has changed the context, because for these
        // messages the answer stands for a brush and none is supplied.
        EXPECT_EQ(send(message, reinterpret_cast<WPARAM>(context)), 0);
        const std::vector<NativeCall> modes = callsNamed("SetBkMode");
        ASSERT_EQ(modes.size(), 1u);
        EXPECT_EQ(modes[0].args, std::vector<intptr_t>({contextArg, TRANSPARENT}));
        const std::vector<NativeCall> background = callsNamed("SetBkColor");
        ASSERT_EQ(background.size(), 1u);
        EXPECT_EQ(background[0].args, std::vector<intptr_t>({contextArg, static_cast<intptr_t>(face)}));
        EXPECT_TRUE(callsNamed("ExtTextOutA").empty());
    }
}

TEST_F(NewLookTest, OtherMessagesAreLeftToTheSystem) {
    // The new look is on here, so this shows that even related colour messages for edit fields and
    // the dialog itself stay untouched.
    for (UINT message : otherMessages) {
        SCOPED_TRACE(message);
        nativeClearCalls();
        EXPECT_EQ(send(message, reinterpret_cast<WPARAM>(context)), 0);
        EXPECT_TRUE(nativeCalls().empty());
    }
}

TEST_F(OptionsDialogTest, WithoutGlobalsNoMessageIsHandledAndNothingIsLocked) {
    dialogGlobals = nullptr;
    for (UINT message : {WM_INITDIALOG, WM_COMMAND, WM_ERASEBKGND}) {
        // BMPProc is called directly with IDOK in wParam, so the WM_COMMAND would close a working
        // dialog; the last check shows that it stays open.
        EXPECT_EQ(BMPProc(dialog, message, IDOK, 0), 0);
    }
    EXPECT_TRUE(nativeCalls().empty());
    EXPECT_EQ(hostLibCenterCallCount(), 0);
    EXPECT_EQ(hostLibLockBalance(), 0);
    EXPECT_FALSE(nativeDialogEnded(dialog, nullptr));
}

// The options phase with a descriptor that asks for the dialog sets dialogGlobals and counts
// the palette entries; the procedure then shows the host's document.
TEST(OptionsDialogAfterOptionsStartTest, InitialStatesFromTheHostsImage) {
    // This test has no fixture to save the static, so it does so by hand.
    ModuleGlobals* const savedGlobals = dialogGlobals;
    for (const InitialCase& c : initialCases()) {
        SCOPED_TRACE(c.name);
        TestHost host(ENTRYPOINT1);
        host.setScriptingWithoutDescriptor(1);
        HostImage image = HostImage::make(c.document.mode, 8, 4);
        // The palette is filled to the wanted number of entries, so that the options phase arrives
        // at the colour count by itself; the assertion after the run confirms it.
        fillPaletteInUse(image.palette, c.document.colorCount);
        ASSERT_EQ(host.runOptions(image), errNone);
        ModuleGlobals* globals = handleStorage<ModuleGlobals>(host.globalsSlot());
        ASSERT_EQ(dialogGlobals, globals);
        ASSERT_EQ(globals->colorCount, c.document.colorCount);
        BmpInfo* info = handleStorage<BmpInfo>(host.block().keptInfo);
        // The record is reached through keptInfo after the options phase, and its fields are
        // overwritten before the dialog is initialised from them.
        info->isOS2 = c.document.isOS2;
        info->biBitCount = c.document.biBitCount;
        info->biCompression = c.document.biCompression;

        // The balance is compared with its value at this point instead of 0, so locks held since
        // the options phase do not count against the dialog.
        const int lockBalance = host.report().handleLockBalance;
        HWND dialog = nativeCreateDialog(templateControls);
        EXPECT_EQ(BMPProc(dialog, WM_INITDIALOG, 0, 0), 1);
        expectStates(dialog, c.expected);
        EXPECT_EQ(BMPProc(dialog, WM_COMMAND, IDOK, 0), 1);
        nativeDestroyDialog(dialog);
        EXPECT_EQ(host.report().handleLockBalance, lockBalance);
    }
    // The hosts of the loop are gone by now, so the pointer to their globals must not stay behind
    // for later tests.
    dialogGlobals = savedGlobals;
}

}  // namespace
#endif
