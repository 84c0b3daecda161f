// The support library's own state, shared by its routines and its controls.
#pragma once

#include <map>
#include <vector>

#include "host/HostInterface.h"

struct CenterCall {
    HWND window;
    int32_t how;
};

struct HostLibState {
    std::map<Handle, int> locks;  // HLock minus HUnlock calls per handle
    int lockBalance = 0;
    std::vector<CenterCall> centerCalls;
    int aboutInits = 0;
    int16_t eofCode = 0;
};

HostLibState& hostLibState();

// Moves the window to the middle of its owner, or of the screen's work area when it has no
// visible owner. Windows only: the native dialog model has no geometry.
void centerOnOwner(HWND window);
