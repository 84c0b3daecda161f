// The Windows routines the module calls. On Windows they are the system's own; on the native
// build this folder supplies them (files over POSIX descriptors, a settable version, a table of
// libraries and an in-memory model of dialogs) with the same meaning and argument order.
#pragma once

#if defined(_WIN32)

#include <windows.h>

#else

#include <cstdint>

#define WINAPI
#define CALLBACK

// Stands in for windows.h off Windows with just types, constants and C-linkage declarations. The
// 32-bit types are fixed-width because `long` may be 64 bits here, while message parameters are
// pointer-sized so they can carry addresses. Handles come from one call and go to the next:
// LoadLibraryA's to GetProcAddress, then to FreeLibrary.
typedef int BOOL;
typedef unsigned int UINT;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef intptr_t INT_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uint32_t COLORREF;
typedef int HFILE;
typedef const char* LPCSTR;

// Left incomplete, so callers can only pass the pointers on, and mixing up two handle kinds fails
// to compile.
struct NativeWindow;
struct NativeDeviceContext;
struct NativeModule;
typedef NativeWindow* HWND;
typedef NativeDeviceContext* HDC;
typedef NativeModule* HMODULE;
typedef HMODULE HINSTANCE;
typedef void (*FARPROC)();
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// The id itself becomes the pointer value, cut to 16 bits: 101 gives address 101, which must never
// be dereferenced as text.
#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<uint16_t>(id))))
#define LOWORD(value) (static_cast<uint16_t>(static_cast<uintptr_t>(value) & 0xFFFF))
// The unsigned results of _lread and _lwrite show this as 0xFFFFFFFF, so test for it before using
// them as byte counts.
#define HFILE_ERROR (-1)
#define MAX_PATH 260

enum : UINT {
    WM_ERASEBKGND = 0x0014,
    WM_KEYDOWN = 0x0100,
    WM_CHAR = 0x0102,
    WM_INITDIALOG = 0x0110,
    WM_COMMAND = 0x0111,
    WM_CTLCOLORBTN = 0x0135,
    WM_CTLCOLORSTATIC = 0x0138,
    WM_LBUTTONDOWN = 0x0201,
    WM_RBUTTONDOWN = 0x0204,
};

enum : int { COLOR_BTNFACE = 15, TRANSPARENT = 1, ETO_OPAQUE = 2, BST_UNCHECKED = 0, BST_CHECKED = 1 };
enum : int { IDOK = 1, IDCANCEL = 2 };
enum : int { DLL_PROCESS_DETACH = 0, DLL_PROCESS_ATTACH = 1, DLL_THREAD_ATTACH = 2, DLL_THREAD_DETACH = 3 };

extern "C" {
// Files: the descriptor is the HFILE.
UINT _lread(HFILE file, void* buffer, UINT count);
UINT _lwrite(HFILE file, const char* buffer, UINT count);
// The signed 32-bit offset limits an absolute seek to 2147483647.
LONG _llseek(HFILE file, LONG offset, int origin);

DWORD GetVersion();
UINT GetSystemDirectoryA(char* buffer, UINT size);

HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// Returns the value given to EndDialog; `param` reaches `proc` as the LPARAM of WM_INITDIALOG.
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
UINT IsDlgButtonChecked(HWND dialog, int id);
DWORD GetSysColor(int index);
int SetBkMode(HDC context, int mode);
COLORREF SetBkColor(HDC context, COLORREF color);
BOOL GetClientRect(HWND window, RECT* rect);
// With ETO_OPAQUE the rectangle is filled in the SetBkColor colour, even when `count` is 0.
BOOL ExtTextOutA(HDC context, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const int* spacing);
}

#endif
