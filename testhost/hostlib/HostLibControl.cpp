/*
 * Reads, presets and clears the one state object that the library's routines write to.
 */
#include "HostLibControl.h"

#include "HostLibState.h"

extern "C" int HOSTCALL hostLibLockBalance(void) {
    return hostLibState().lockBalance;
}

extern "C" int HOSTCALL hostLibLockCount(Handle handle) {
    // Looking up with find adds no entry for a handle that was never locked.
    const auto found = hostLibState().locks.find(handle);
    return found == hostLibState().locks.end() ? 0 : found->second;
}

extern "C" int HOSTCALL hostLibCenterCallCount(void) {
    return static_cast<int>(hostLibState().centerCalls.size());
}

extern "C" int HOSTCALL hostLibCenterCall(int index, HWND* window, int32_t* how) {
    const std::vector<CenterCall>& calls = hostLibState().centerCalls;
    // An index out of range leaves both outputs untouched, so the caller must check the result
    // first.
    if (index < 0 || static_cast<size_t>(index) >= calls.size()) {
        return 0;
    }
    *window = calls[static_cast<size_t>(index)].window;
    *how = calls[static_cast<size_t>(index)].how;
    return 1;
}

extern "C" int HOSTCALL hostLibAboutInitCount(void) {
    return hostLibState().aboutInits;
}

extern "C" void HOSTCALL hostLibSetEofCode(int16_t code) {
    hostLibState().eofCode = code;
}

// Assigning a fresh object restores the default of every field at once.
extern "C" void HOSTCALL hostLibReset(void) {
    hostLibState() = HostLibState();
}
