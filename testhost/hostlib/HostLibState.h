// The support library's own state, shared by its routines and its controls.
#pragma once

#include <map>
#include <vector>

#include "base/HostInterface.h"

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
