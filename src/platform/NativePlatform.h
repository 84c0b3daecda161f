// Controls of the native platform layer for tests and the test host: the settable version, the
// library table, file fault limits and the in-memory dialog model with its record of calls.
// Windows has none of these; they exist only on the native build.
#pragma once

#if !defined(_WIN32)

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Win32.h"

// GetVersion answers this value; the default is Windows NT 6.1.
void nativeSetVersion(DWORD version);

// File faults on one descriptor: reads deliver nothing at or past readLimit, writes stop at
// writeLimit (a full disk), -1 lifting either; with seeksFail every _llseek answers
// HFILE_ERROR and leaves the position where it was.
void nativeSetFileLimits(HFILE file, int64_t readLimit, int64_t writeLimit, bool seeksFail);
void nativeClearFileLimits(HFILE file);

// A library that LoadLibraryA can find under its name (compared without regard to case).
struct NativeExport {
    const char* name;
    FARPROC address;
};
void nativeRegisterLibrary(const std::string& name, const std::vector<NativeExport>& exports);
void nativeClearLibraries();
struct NativeLibraryLog {
    std::vector<std::string> loadRequests;  // every name passed to LoadLibraryA, found or not
    int loads = 0;                          // requests that found a library
    int frees = 0;
    std::vector<std::string> lookups;       // every name passed to GetProcAddress
};
const NativeLibraryLog& nativeLibraryLog();

// The dialog model. A dialog holds controls by id, each with a checked and an enabled state;
// every dialog and drawing call is recorded.
struct NativeCall {
    std::string name;
    std::vector<intptr_t> args;
};
HWND nativeCreateDialog(const std::vector<int>& controlIds);
void nativeDestroyDialog(HWND dialog);
bool nativeIsChecked(HWND dialog, int id);
bool nativeIsEnabled(HWND dialog, int id);
bool nativeDialogEnded(HWND dialog, INT_PTR* result);
HDC nativeDeviceContext();
// Template ids that DialogBoxParamA knows, with their control ids.
void nativeRegisterTemplate(int templateId, const std::vector<int>& controlIds);
// Called by DialogBoxParamA after WM_INITDIALOG, as a user would act on the open dialog.
void nativeSetDialogScript(void (*script)(HWND dialog, DLGPROC proc));
const std::vector<NativeCall>& nativeCalls();
void nativeClearCalls();
// Called with each call as it is recorded, while the caller is still inside it, so a test can
// look at the caller's state at that moment; null for none.
void nativeSetCallObserver(void (*observer)(const NativeCall& call));
// GetSysColor answers this for COLOR_BTNFACE.
void nativeSetButtonFaceColor(COLORREF color);

#endif
