// Controls and accounting of the support library for the test host and tests: lock counts,
// the CenterWindow calls, the about boxes initialised and the code GetEOF is to answer. Every
// routine is exported from the library beside HLock, HUnlock, GetEOF, CenterWindow and
// AboutDlgProc.
#pragma once

#include <cstdint>

#include "base/HostInterface.h"

extern "C" {
// HLock calls minus HUnlock calls, over every handle.
int HOSTCALL hostLibLockBalance(void);
// HLock calls minus HUnlock calls on one handle.
int HOSTCALL hostLibLockCount(Handle handle);
// CenterWindow calls recorded, and the arguments of one of them (0 first); 1 when it exists.
int HOSTCALL hostLibCenterCallCount(void);
int HOSTCALL hostLibCenterCall(int index, HWND* window, int32_t* how);
// WM_INITDIALOG messages that AboutDlgProc has handled.
int HOSTCALL hostLibAboutInitCount(void);
// GetEOF answers this code, storing no length, while it is non-zero.
void HOSTCALL hostLibSetEofCode(int16_t code);
// Clears every count and record and the GetEOF code.
void HOSTCALL hostLibReset(void);
}
