// CenterWindow: records every call, then centres the window. The second argument is the
// caller's wish for how to centre; this library always centres on the owner or the screen.
#include "CenterOnOwner.h"
#include "HostLibState.h"

extern "C" void HOSTCALL CenterWindow(HWND window, int32_t how) {
    hostLibState().centerCalls.push_back(CenterCall{window, how});
    centerOnOwner(window);
}
