// HLock and HUnlock. The host's handles never move, so locking only counts, per handle and in
// total, for the host to report the balance.
#include "HostLibState.h"

extern "C" void HOSTCALL HLock(Handle handle) {
    ++hostLibState().locks[handle];
    ++hostLibState().lockBalance;
}

extern "C" void HOSTCALL HUnlock(Handle handle) {
    --hostLibState().locks[handle];
    --hostLibState().lockBalance;
}
