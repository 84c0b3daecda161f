// The host support library in a real window system: CenterWindow moves the window to the middle
// of its owner or of the screen, and AboutDlgProc ends a modal box at a click or a key.
#include <gtest/gtest.h>
#include <windows.h>

#include "HostLibControl.h"
#include "TestHost.h"

namespace {

HWND popup(int x, int y, int width, int height, HWND owner, DWORD visible) {
    return CreateWindowExA(0, "STATIC", "", WS_POPUP | visible, x, y, width, height, owner, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

RECT windowRect(HWND window) {
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

TEST(HostLibWindowTest, CenterWindowCentresOnAVisibleOwnerElseOnTheWorkArea) {
    RECT workArea = {};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0));
    const HWND owner = popup(workArea.left + 40, workArea.top + 30, 300, 200, nullptr, WS_VISIBLE);
    const HWND box = popup(0, 0, 100, 50, owner, 0);
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(box, nullptr);

    CenterWindow(box, 259);
    RECT placed = windowRect(box);
    EXPECT_EQ(placed.left, workArea.left + 40 + 100);
    EXPECT_EQ(placed.top, workArea.top + 30 + 75);
    EXPECT_EQ(placed.right - placed.left, 100);

    ShowWindow(owner, SW_HIDE);
    CenterWindow(box, 259);
    placed = windowRect(box);
    EXPECT_EQ(placed.left, workArea.left + (workArea.right - workArea.left - 100) / 2);
    EXPECT_EQ(placed.top, workArea.top + (workArea.bottom - workArea.top - 50) / 2);

    DestroyWindow(box);
    DestroyWindow(owner);
}

// A box with no controls, in memory: DLGTEMPLATE, then empty menu, class and title.
struct EmptyBoxTemplate {
    DLGTEMPLATE header;
    WORD menu;
    WORD windowClass;
    WORD title;
};

UINT closingMessage = 0;

// Sends the user's action once the box is open, then lets the host's procedure run alone.
INT_PTR CALLBACK actOnOpenBox(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const INT_PTR handled = AboutDlgProc(dialog, message, wParam, lParam);
    if (message == WM_INITDIALOG) {
        PostMessageA(dialog, closingMessage, closingMessage == WM_KEYDOWN ? 'A' : 0, 0);
        // Should the message not end the box, the timer does, with a result no test expects.
        SetTimer(dialog, 1, 5000, nullptr);
    }
    if (message == WM_TIMER) {
        EndDialog(dialog, -2);
    }
    return handled;
}

TEST(HostLibWindowTest, TheAboutProcedureEndsAModalBoxAtAClickOrAKey) {
    EmptyBoxTemplate box = {};
    box.header.style = WS_POPUP | WS_BORDER | DS_MODALFRAME;
    box.header.cx = 100;
    box.header.cy = 40;
    for (UINT message : {static_cast<UINT>(WM_LBUTTONDOWN), static_cast<UINT>(WM_KEYDOWN)}) {
        SCOPED_TRACE(message);
        TestHost host(nullptr);
        closingMessage = message;
        const INT_PTR result =
            DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &box.header, nullptr, actOnOpenBox, 0);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(host.report().aboutDialogInits, 1);
    }
}

}  // namespace
