// The "BMP Options" dialog in a real window system: the options phase of the loaded module runs
// with a request for the dialog, then template 16001 of the module opens with its exported
// BMPProc. The controls are read back and clicked as a user would; the cases are those the
// native dialog model runs, so both hold the procedure to the same outcomes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "HostLibControl.h"
#include "OptionsDialogCases.h"
#include "TestHost.h"
#include "format/BmpInfo.h"
#include "host/HostCalls.h"

namespace {

const int imageColumns = 8;
const int imageRows = 4;

bool isChecked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool isEnabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != 0;
}

std::string describe(HWND dialog) {
    std::string text;
    for (int id = firstOptionControl; id <= lastOptionControl; ++id) {
        text += std::to_string(id) + (isChecked(dialog, id) ? " checked" : " clear") +
                (isEnabled(dialog, id) ? " enabled; " : " disabled; ");
    }
    return text;
}

void expectStates(HWND dialog, const ControlStates& expected) {
    SCOPED_TRACE(describe(dialog));
    for (int id = firstOptionControl; id <= lastOptionControl; ++id) {
        EXPECT_EQ(isChecked(dialog, id), listed(expected.checked, id)) << "control " << id;
        EXPECT_EQ(isEnabled(dialog, id), !listed(expected.disabled, id)) << "control " << id;
    }
}

// A click is the button's own: it notifies the dialog as the mouse would. A command is sent to
// the dialog directly, whatever the control's state.
void perform(HWND dialog, const DialogStep& step) {
    if (step.click) {
        ASSERT_TRUE(isEnabled(dialog, step.id)) << "a click on disabled control " << step.id;
        SendMessageA(GetDlgItem(dialog, step.id), BM_CLICK, 0, 0);
    } else {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(step.id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, step.id)));
    }
}

// Every message the dialog gets passes through the module's procedure and must leave the
// record's lock as it found it.
DLGPROC moduleProc = nullptr;
Handle watchedRecord = nullptr;
int messagesSeen = 0;
std::vector<UINT> unbalancedMessages;
INT_PTR CALLBACK balanceCheckingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const int before = hostLibLockCount(watchedRecord);
    const INT_PTR answer = moduleProc(dialog, message, wParam, lParam);
    if (hostLibLockCount(watchedRecord) != before) {
        unbalancedMessages.push_back(message);
    }
    ++messagesSeen;
    return answer;
}

// One choice case in the modal loop of DialogBoxParamA. A message posted at initialisation
// runs the steps and the closing click as soon as the loop starts, before the system shows the
// dialog (a shown window costs seconds to hide without a window manager). Should the click not
// end the dialog, the loop shows it and a timer ends it with -1.
const UINT runChoiceSteps = WM_APP + 1;
const ChoiceCase* currentChoice = nullptr;
bool choiceStepsRan = false;

INT_PTR CALLBACK choiceDrivingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == runChoiceSteps) {
        choiceStepsRan = true;
        for (const DialogStep& step : currentChoice->steps) {
            perform(dialog, step);
        }
        perform(dialog, click(currentChoice->closeWith));
        return 1;
    }
    const INT_PTR answer = balanceCheckingProc(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        PostMessageA(dialog, runChoiceSteps, 0, 0);
    }
    return answer;
}

BOOL CALLBACK endVisibleDialog(HWND window, LPARAM) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof(className));
    if (std::string(className) == "#32770" && IsWindowVisible(window)) {
        EndDialog(window, -1);
    }
    return TRUE;
}

VOID CALLBACK endStuckDialog(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), endVisibleDialog, 0);
}

class OptionsDialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.loaded()) << module.error();
        owner = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override { DestroyWindow(owner); }

    // The options phase of the loaded module for the document's image, asking for the dialog;
    // then the record is set as the case has it.
    void runOptionsFor(TestHost& host, const DialogDocument& document) {
        host.setScriptingWithoutDescriptor(1);
        HostImage image = HostImage::make(document.mode, imageColumns, imageRows);
        fillPaletteInUse(image.palette, document.colorCount);
        ASSERT_EQ(host.runOptions(image), 0);
        ModuleGlobals* globals = handleStorage<ModuleGlobals>(host.globalsSlot());
        ASSERT_EQ(globals->colorCount, document.colorCount);
        BmpInfo* info = handleStorage<BmpInfo>(host.block().keptInfo);
        info->isOS2 = document.isOS2;
        info->biBitCount = document.biBitCount;
        info->biCompression = document.biCompression;
    }

    HINSTANCE moduleInstance() const { return static_cast<HINSTANCE>(module.systemHandle()); }

    // Left hidden: the controls answer clicks the same, and a shown window costs seconds to
    // close under a window system without a window manager.
    HWND openModeless(DLGPROC procedure) {
        return CreateDialogParamA(moduleInstance(), MAKEINTRESOURCEA(optionsTemplateId), owner, procedure, 0);
    }

    void expectLockBalanced(TestHost& host) {
        EXPECT_EQ(hostLibLockCount(host.block().keptInfo), 0);
        EXPECT_EQ(host.report().handleLockBalance, 0);
    }

    ModuleLibrary module{defaultModulePath()};
    HWND owner = nullptr;
};

TEST_F(OptionsDialogWindowTest, InitialStatesFollowTheImageModeAndTheRecord) {
    for (const InitialCase& c : initialCases()) {
        SCOPED_TRACE(c.name);
        TestHost host(module.entryPoint());
        runOptionsFor(host, c.document);
        host.resetCounters();
        HWND dialog = openModeless(module.dialogProc());
        ASSERT_NE(dialog, nullptr) << "error " << GetLastError();
        expectStates(dialog, c.expected);
        const HostReport report = host.report();
        ASSERT_EQ(report.centerWindowCalls.size(), 1u);
        EXPECT_EQ(report.centerWindowCalls[0].window, dialog);
        EXPECT_EQ(report.centerWindowCalls[0].how, 259);
        DestroyWindow(dialog);
        expectLockBalanced(host);
    }
}

TEST_F(OptionsDialogWindowTest, ClicksAndCommandsKeepTheCompressionBoxConsistent) {
    for (const CommandCase& c : commandCases()) {
        SCOPED_TRACE(c.name);
        TestHost host(module.entryPoint());
        runOptionsFor(host, c.document);
        HWND dialog = openModeless(module.dialogProc());
        ASSERT_NE(dialog, nullptr) << "error " << GetLastError();
        for (const DialogStep& step : c.steps) {
            perform(dialog, step);
        }
        expectStates(dialog, c.expected);
        DestroyWindow(dialog);
        expectLockBalanced(host);
    }
}

TEST_F(OptionsDialogWindowTest, OkStoresTheChoicesAndCancelLeavesThem) {
    moduleProc = module.dialogProc();
    for (const ChoiceCase& c : choiceCases()) {
        SCOPED_TRACE(c.name);
        TestHost host(module.entryPoint());
        runOptionsFor(host, c.document);
        ModuleGlobals* globals = handleStorage<ModuleGlobals>(host.globalsSlot());
        globals->optDepth = presetDepth;
        globals->optCompress = presetCompress;
        globals->optOS2 = presetOS2;

        watchedRecord = host.block().keptInfo;
        unbalancedMessages.clear();
        currentChoice = &c;
        choiceStepsRan = false;
        const UINT_PTR safety = SetTimer(nullptr, 0, 2000, endStuckDialog);
        const INT_PTR ended = DialogBoxParamA(moduleInstance(), MAKEINTRESOURCEA(optionsTemplateId), owner,
                                              choiceDrivingProc, 0);
        KillTimer(nullptr, safety);
        ASSERT_TRUE(choiceStepsRan);
        EXPECT_EQ(ended, c.closeWith);
        EXPECT_EQ(globals->optDepth, c.optDepth);
        EXPECT_EQ(globals->optCompress, c.optCompress);
        EXPECT_EQ(globals->optOS2, c.optOS2);
        EXPECT_TRUE(unbalancedMessages.empty()) << "first unbalanced message " << unbalancedMessages.front();
        expectLockBalanced(host);
    }
}

TEST_F(OptionsDialogWindowTest, EveryMessageLeavesTheLockAsItFoundIt) {
    TestHost host(module.entryPoint());
    runOptionsFor(host, dialogDocuments::indexed16Rle4);
    moduleProc = module.dialogProc();
    watchedRecord = host.block().keptInfo;
    messagesSeen = 0;
    unbalancedMessages.clear();
    HWND dialog = openModeless(balanceCheckingProc);
    ASSERT_NE(dialog, nullptr) << "error " << GetLastError();
    // Shown and painted, so that the erase and colour messages come too.
    ShowWindow(dialog, SW_SHOW);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    for (const DialogStep& step : {click(controlDepth8), click(controlOS2), click(controlWindows),
                                   click(controlCompress), command(controlDepth24), click(IDOK)}) {
        perform(dialog, step);
    }
    DestroyWindow(dialog);
    EXPECT_GT(messagesSeen, 0);
    EXPECT_TRUE(unbalancedMessages.empty()) << "first unbalanced message " << unbalancedMessages.front();
    expectLockBalanced(host);
}

TEST_F(OptionsDialogWindowTest, TheDialogIsTheModulesOwn) {
    TestHost host(module.entryPoint());
    runOptionsFor(host, dialogDocuments::rgb);
    HWND dialog = openModeless(module.dialogProc());
    ASSERT_NE(dialog, nullptr) << "error " << GetLastError();
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof(caption));
    EXPECT_STREQ(caption, "BMP Options");
    EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(module.dialogProc()));
    // Wine reports a Windows NT system: the system erases and colours the dialog.
    HDC context = GetDC(dialog);
    EXPECT_EQ(module.dialogProc()(dialog, WM_ERASEBKGND, reinterpret_cast<WPARAM>(context), 0), 0);
    EXPECT_EQ(module.dialogProc()(dialog, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(context), 0), 0);
    EXPECT_EQ(module.dialogProc()(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context), 0), 0);
    ReleaseDC(dialog, context);
    DestroyWindow(dialog);
    expectLockBalanced(host);
}

}  // namespace
