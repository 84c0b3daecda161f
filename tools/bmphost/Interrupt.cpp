/*
 * Keeps one flag that the Ctrl-C handler sets and interruptRequested polls; nothing here clears
 * it, so an interruption stays in force. Natively installInterruptHandler must run before
 * interruptSelf, whose raise would otherwise end the process.
 */
#include "Interrupt.h"

#if defined(_WIN32)

#include <windows.h>

namespace {

// Set on the thread that Windows starts for the console event, read on the main one.
volatile LONG interrupted = 0;

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    InterlockedExchange(&interrupted, 1);
    // TRUE marks the event as handled, which keeps Windows from running its default handler and
    // ending the process.
    return TRUE;
}

}  // namespace

void installInterruptHandler() {
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool interruptRequested() {
    return InterlockedCompareExchange(&interrupted, 0, 0) != 0;
}

void interruptSelf() {
    onConsoleEvent(CTRL_C_EVENT);
}

#else

#include <csignal>

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
}

}  // namespace

void installInterruptHandler() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool interruptRequested() {
    return interrupted != 0;
}

void interruptSelf() {
    std::raise(SIGINT);
}

#endif
