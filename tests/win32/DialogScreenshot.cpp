// Opens one of the module's dialogs from the built DLL and holds it on screen for a screenshot:
//   dialog_screenshot options-indexed|options-rgb|about <signal file>
// The options dialog opens after the module's options phase for an indexed image (16 palette
// entries in use) or an RGB image; the about box opens through the entry point's About. Once
// the dialog is painted the program prints "ready <left> <top> <right> <bottom>" (its screen
// rectangle) and keeps it open until the signal file exists, then closes it and exits.
#include <windows.h>

#include <cstdio>
#include <string>

#include "OptionsDialogCases.h"
#include "TestHost.h"

namespace {

const UINT pollMilliseconds = 50;
const DWORD longestWaitMilliseconds = 60000;

std::string signalFile;
DWORD startTicks = 0;
HWND shownDialog = nullptr;

BOOL CALLBACK findDialog(HWND window, LPARAM found) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof(className));
    if (std::string(className) == "#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Runs inside the dialog's modal loop: announces the dialog once it is on screen, and ends it
// when the signal comes or the wait grows too long.
VOID CALLBACK holdDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    if (shownDialog == nullptr) {
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog == nullptr) {
            return;
        }
        shownDialog = dialog;
        // Without a window manager nothing hands the dialog the focus: it is activated here, so
        // that its caption shows as a user sees it.
        SetForegroundWindow(dialog);
        SendMessageA(dialog, WM_NCACTIVATE, TRUE, 0);
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT box;
        GetWindowRect(dialog, &box);
        std::printf("ready %ld %ld %ld %ld\n", box.left, box.top, box.right, box.bottom);
        std::fflush(stdout);
        return;
    }
    const bool signalled = GetFileAttributesA(signalFile.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (signalled || GetTickCount() - startTicks > longestWaitMilliseconds) {
        KillTimer(nullptr, timer);
        EndDialog(shownDialog, IDCANCEL);
    }
}

int showOptions(const ModuleLibrary& module, HWND owner, int16_t mode, int paletteEntries) {
    TestHost host(module.entryPoint());
    host.setScriptingWithoutDescriptor(1);
    HostImage image = HostImage::make(mode, 64, 64);
    fillPaletteInUse(image.palette, paletteEntries);
    if (host.runOptions(image) != 0) {
        std::fprintf(stderr, "the options phase failed\n");
        return 1;
    }
    const INT_PTR ended = DialogBoxParamA(static_cast<HINSTANCE>(module.systemHandle()),
                                          MAKEINTRESOURCEA(optionsTemplateId), owner, module.dialogProc(), 0);
    return ended == IDCANCEL ? 0 : 1;
}

int showAbout(const ModuleLibrary& module, HWND owner) {
    TestHost host(module.entryPoint());
    HostPlatform platform = {owner};
    host.block().platform = &platform;
    host.call(0);
    return shownDialog != nullptr ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (argc != 3 || (what != "options-indexed" && what != "options-rgb" && what != "about")) {
        std::fprintf(stderr, "usage: dialog_screenshot options-indexed|options-rgb|about <signal file>\n");
        return 2;
    }
    signalFile = argv[2];
    ModuleLibrary module(defaultModulePath());
    if (!module.loaded()) {
        std::fprintf(stderr, "%s\n", module.error().c_str());
        return 1;
    }
    // An owner that is never shown: the dialogs centre on the screen.
    HWND owner = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    startTicks = GetTickCount();
    SetTimer(nullptr, 0, pollMilliseconds, holdDialog);
    int status = 0;
    if (what == "about") {
        status = showAbout(module, owner);
    } else if (what == "options-indexed") {
        status = showOptions(module, owner, modeIndexed, 16);
    } else {
        status = showOptions(module, owner, modeRGB, 0);
    }
    DestroyWindow(owner);
    return status;
}
