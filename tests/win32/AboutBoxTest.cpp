// The about box in a real window system: ENTRYPOINT1's About opens template 16000 of the
// loaded module with the host library's AboutDlgProc, owned by the host's window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "HostLibControl.h"
#include "TestHost.h"
#include "base/ResultCodes.h"

namespace {

struct OpenedBox {
    bool found = false;
    HWND owner = nullptr;
    LONG style = 0;
    std::vector<std::wstring> texts;
    bool endedByClick = false;
};

OpenedBox opened;
int ticks = 0;

BOOL CALLBACK findDialog(HWND window, LPARAM found) {
    char className[16] = {};
    GetClassNameA(window, className, sizeof(className));
    if (std::string(className) == "#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK collectText(HWND control, LPARAM) {
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    opened.texts.push_back(text);
    return TRUE;
}

// Runs inside the box's modal loop: records what is open and clicks it as a user would. A box
// still showing at the next tick was not ended by the host's procedure; it is ended here so the
// test cannot hang.
VOID CALLBACK inspectAndClose(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
    ++ticks;
    if (opened.found) {
        KillTimer(nullptr, timer);
        if (dialog != nullptr) {
            opened.endedByClick = false;
            EndDialog(dialog, 0);
        }
        return;
    }
    if (dialog == nullptr) {
        if (ticks > 100) {
            KillTimer(nullptr, timer);  // never opened: the test fails on `found`
        }
        return;
    }
    opened.found = true;
    opened.owner = GetWindow(dialog, GW_OWNER);
    opened.style = GetWindowLongA(dialog, GWL_STYLE);
    EnumChildWindows(dialog, collectText, 0);
    opened.endedByClick = true;
    SendMessageA(dialog, WM_LBUTTONDOWN, 0, 0);
}

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.loaded()) << module.error();
        owner = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
        platform.ownerWindow = owner;
    }
    // A thread timer: it fires inside the box's modal loop.
    void closeTheNextBox() {
        opened = OpenedBox();
        ticks = 0;
        initsBefore = hostLibAboutInitCount();
        SetTimer(nullptr, 0, 50, inspectAndClose);
    }
    void TearDown() override { DestroyWindow(owner); }

    void expectTheModulesAboutBox() {
        ASSERT_TRUE(opened.found);
        EXPECT_TRUE(opened.endedByClick) << "the host's procedure ends the box at a click";
        EXPECT_EQ(opened.owner, owner);
        EXPECT_EQ(hostLibAboutInitCount(), initsBefore + 1) << "the box runs the host library's AboutDlgProc";
        EXPECT_EQ(opened.style & WS_CAPTION, 0) << "the box has no caption";
        const std::vector<std::wstring> expected = {
            L"Microsoft\u00AE Windows\u00AE Bitmap File Format", opened.texts.size() > 1 ? opened.texts[1] : L"", L"4.0",
            L"A plug-in image format module that reads and writes Microsoft Windows and IBM\u00AE OS/2\u00AE BMP and "
            L"RLE formats."};
        EXPECT_EQ(opened.texts, expected);
    }

    ModuleLibrary module{defaultModulePath()};
    HWND owner = nullptr;
    HostPlatform platform = {};
    int initsBefore = 0;
};

TEST_F(AboutBoxTest, WithoutGlobalsAShortBlockOpensTheBoxAndNothingElse) {
    AboutParamBlock* shortBlock = static_cast<AboutParamBlock*>(HeapAlloc(GetProcessHeap(), 0, 4));
    shortBlock->platform = &platform;
    Handle slot = nullptr;
    int16_t result = TestHost::resultSentinel;
    closeTheNextBox();
    module.entryPoint()(0, reinterpret_cast<FormatParamBlock*>(shortBlock), &slot, &result);
    HeapFree(GetProcessHeap(), 0, shortBlock);
    expectTheModulesAboutBox();
    EXPECT_EQ(slot, nullptr) << "no globals are created for About";
    EXPECT_EQ(result, TestHost::resultSentinel) << "the result cell is not written";
}

// The short block ends where a no-access page begins: reading any field past the first one
// faults, and the test process with it.
TEST_F(AboutBoxTest, WithGlobalsAShortBlockBeforeAGuardPageIsReadForItsFirstFieldOnly) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const DWORD page = system.dwPageSize;
    uint8_t* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD before = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &before));
    AboutParamBlock* shortBlock = reinterpret_cast<AboutParamBlock*>(pages + page - sizeof(AboutParamBlock));
    shortBlock->platform = &platform;

    TestHost host(module.entryPoint());
    host.block().platform = &platform;
    ASSERT_EQ(host.call(1), errNone);
    int16_t result = TestHost::resultSentinel;
    closeTheNextBox();
    module.entryPoint()(0, reinterpret_cast<FormatParamBlock*>(shortBlock), &host.globalsSlot(), &result);
    VirtualFree(pages, 0, MEM_RELEASE);
    EXPECT_EQ(result, errNone);
    expectTheModulesAboutBox();
}

TEST_F(AboutBoxTest, WithGlobalsTheCellReceivesZero) {
    TestHost host(module.entryPoint());
    host.block().platform = &platform;
    ASSERT_EQ(host.call(1), errNone);
    closeTheNextBox();
    EXPECT_EQ(host.call(0), errNone);
    expectTheModulesAboutBox();
}

}  // namespace
