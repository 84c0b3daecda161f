/*
 * Holds the one state object, built on the first call.
 */
#include "HostLibState.h"

HostLibState& hostLibState() {
    static HostLibState state;
    return state;
}
