/*
 * Records the signal that asks bmphost to stop and derives the exit status and message from it.
 * The handlers do nothing but store its number in one flag, 0 meaning none, and the rest of the
 * code polls that flag through signalSeen. Nothing resets it, so an interrupt stays in force for
 * the rest of the run.
 */
#include "process/Interrupt.h"

#include <cstdlib>
#include <cstring>

#include "process/ExitStatus.h"
#include "process/Report.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

const int interruptSignalNumber = 2;  // SIGINT: what Ctrl-C sends

#if defined(_WIN32)

// Set on the thread that Windows starts for the console event, read on the main one.
volatile LONG interrupted = 0;

BOOL WINAPI onConsoleEvent(DWORD event) {
    // Other console events are passed on to the next handler; returning TRUE below keeps Windows
    // from ending the process.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    InterlockedExchange(&interrupted, interruptSignalNumber);
    return TRUE;
}

int signalSeen() {
    // Exchanging 0 for 0 changes nothing and serves as an atomic read.
    return static_cast<int>(InterlockedCompareExchange(&interrupted, 0, 0));
}

void interruptSelf(int) {
    onConsoleEvent(CTRL_C_EVENT);
}

#else

volatile std::sig_atomic_t interrupted = 0;

void onSignal(int number) {
    // A later signal replaces an earlier one, so the status and message follow the last.
    interrupted = number;
}

int signalSeen() {
    return interrupted;
}

void interruptSelf(int number) {
    std::raise(number);
}

#endif

// The signal BMPHOST_CANCEL_SIGNAL names.
int hookSignal() {
    const char* name = std::getenv("BMPHOST_CANCEL_SIGNAL");
#if !defined(_WIN32)
    if (name != nullptr && std::strcmp(name, "TERM") == 0) {
        return SIGTERM;
    }
    if (name != nullptr && std::strcmp(name, "HUP") == 0) {
        return SIGHUP;
    }
#else
    (void)name;
#endif
    // Reached when the variable is unset or holds another name.
    return interruptSignalNumber;
}

long hookRow() {
    const char* text = std::getenv("BMPHOST_CANCEL_AT_ROW");
    if (text == nullptr) {
        return 0;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a positive number: "12x", an empty text or "-3" gives 0.
    return end != text && *end == '\0' && value > 0 ? value : 0;
}

long rowsSeen = 0;

}  // namespace

const std::vector<int>& interruptSignals() {
#if defined(_WIN32)
    static const std::vector<int> none;
    return none;
#else
    // SIGPIPE and SIGXFSZ would by default end the process at once; handled, they let the failing
    // write return.
    static const std::vector<int> handled = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
    return handled;
#endif
}

void installInterruptHandler() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    // No SA_RESTART: a signal ends a wait in open or read, which then looks at it.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : interruptSignals()) {
        sigaction(number, &action, nullptr);
    }
#endif
}

bool interruptRequested() {
    return signalSeen() != 0;
}

int interruptedStatus() {
#if !defined(_WIN32)
    if (signalSeen() == SIGXFSZ) {
        return exitFailed;
    }
#endif
    // Meaningful only once interrupted: SIGTERM, number 15, gives 143.
    return 128 + signalSeen();
}

void tellInterrupted(const std::string& file, const std::string& what) {
#if !defined(_WIN32)
    if (signalSeen() == SIGPIPE) {
        return;
    }
    if (signalSeen() == SIGXFSZ) {
        fileError(file, "not written: a file reached the limit on file sizes (ulimit -f)");
        return;
    }
#endif
    fileError(file, what);
}

bool rowInterrupted() {
    // The environment is read once, at the first row.
    static const long cancelAt = hookRow();
    // Counting starts at 1, so a cancelAt of 0 leaves the hook off. The signal is raised before
    // the check below, which therefore reports it at this same row.
    if (++rowsSeen == cancelAt) {
        interruptSelf(hookSignal());
    }
    return interruptRequested();
}
