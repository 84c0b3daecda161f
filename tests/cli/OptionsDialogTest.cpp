// bmphost.exe convert --dialog under a window system: the module's "BMP Options" dialog opens
// through BMPProc, the test clicks in it from its own process as a user would, and the file
// is written with what was picked; Cancel writes nothing. Windows only, under Xvfb.
#include <gtest/gtest.h>

#if defined(_WIN32)

#include <windows.h>

#include "CliFiles.h"
#include "RunProgram.h"
#include "options/OptionsDialog.h"

namespace {

// The limit is spent twice per case, once waiting for the dialog and once for the program to end,
// so a stuck case can take about a minute to fail.
const DWORD longestWaitMilliseconds = 30000;

struct Search {
    DWORD processId;
    HWND found;
};

// EnumWindows calls this for each top-level window, and returning FALSE stops it at the first
// match. The process id is compared as well as the title, so a dialog of the same name from
// another bmphost running at the time is not clicked.
BOOL CALLBACK findOptionsDialog(HWND window, LPARAM context) {
    Search* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    if (owner == search->processId && IsWindowVisible(window) && std::string(title) == "BMP Options") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND waitForOptionsDialog(unsigned long processId) {
    // Subtracting unsigned tick counts gives the right elapsed time even when the counter wraps to
    // zero during the wait.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < longestWaitMilliseconds) {
        Search search = {static_cast<DWORD>(processId), nullptr};
        EnumWindows(findOptionsDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) {
            return search.found;
        }
        Sleep(50);
    }
    return nullptr;
}

// SendMessageA returns after the dialog has handled the click, so the clicks of a case take effect
// in their listed order. BM_CLICK carries no pointer, which lets it cross from the test's process
// into bmphost's.
void click(HWND dialog, int id) {
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

struct DialogCase {
    const char* name;
    std::vector<int> clicks;  // the last one closes the dialog
    int status;
    BmpKind kind;  // status 0: the file written
    const char* asked;
};

TEST(OptionsDialogTest, TheFileIsWrittenWithWhatTheUserPicked) {
    const std::vector<DialogCase> cases = {
        {"8 bit compressed", {controlDepth8, controlCompress, IDOK}, 0, {40, 8, 1}, "Windows, 8 bits, RLE (in the dialog)"},
        {"OS/2 4 bit", {controlOS2, controlDepth4, IDOK}, 0, {12, 4, 0}, "OS/2, 4 bits, uncompressed (in the dialog)"},
        {"cancelled", {controlDepth4, IDCANCEL}, 1, {0, 0, 0}, nullptr},
    };
    // 15 colours and the black entry the module keeps: 4 bits can hold them.
    const Picture picture = testPicture(20, 6, 15);
    const Bytes previous = {'o', 'l', 'd'};
    for (const DialogCase& item : cases) {
        SCOPED_TRACE(item.name);
        TempFolder folder;
        const std::string in = folder.file("in.png");
        const std::string out = folder.file("out.bmp");
        writeBytes(in, pngOf(picture));
        // OUT exists before the run, so the cancelled case can show that its old bytes are left as
        // they were, not merely that no file appeared.
        writeBytes(out, previous);
        StartedProgram program({bmphostPath(), "convert", in, out, "--mode", "indexed", "--dialog"});
        ASSERT_TRUE(program.started());
        const HWND dialog = waitForOptionsDialog(program.processId());
        ASSERT_NE(dialog, nullptr) << "the options dialog did not open";
        for (int id : item.clicks) {
            click(dialog, id);
        }
        ProgramRun run;
        ASSERT_TRUE(program.wait(longestWaitMilliseconds, &run));
        EXPECT_EQ(run.status, item.status) << run.err;
        // The cancelled case has to leave the loop here: its `asked` is null, which must not reach
        // the string comparison below, and its `kind` is a row of zeros.
        if (item.status != 0) {
            EXPECT_NE(run.err.find(out + ": cancelled in the options dialog; nothing was written"), std::string::npos)
                << run.err;
            EXPECT_EQ(readBytes(out), previous);
            continue;
        }
        EXPECT_EQ(reportValue(run.out, "asked for"), item.asked) << run.out;
        const BmpKind kind = bmpKindOf(readBytes(out));
        EXPECT_EQ(kind.headerSize, item.kind.headerSize);
        EXPECT_EQ(kind.depth, item.kind.depth);
        EXPECT_EQ(kind.compression, item.kind.compression);
        EXPECT_EQ(decodeBmpFile(out).pixels, picture.pixels);
        // Listing the folder shows that the run left no scratch file beside IN and OUT.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.png", "out.bmp"}));
    }
}

}  // namespace

#endif
