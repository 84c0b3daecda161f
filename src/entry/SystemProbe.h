#pragma once

#include <cstdint>

// Sets `newLook` and `skipCtl3d` from the running system's version.
void probeSystem();

// The same from a GetVersion value: major version in the lowest byte, top bit set when the
// system is not Windows NT.
void applySystemVersion(uint32_t version);
