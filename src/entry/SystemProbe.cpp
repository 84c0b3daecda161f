#include "entry/SystemProbe.h"

#include "base/ModuleStatics.h"

// For example, 0x80000004 gives major 4 without NT, so both flags become 1; 0x00000004 sets only
// skipCtl3d. Below major 4, skipCtl3d keeps its value.
void applySystemVersion(uint32_t version) {
    const uint32_t major = version & 0xFF;
    const bool isNT = (version & 0x80000000u) == 0;
    if (isNT) {
        newLook = 0;
        if (major >= 4) {
            skipCtl3d = 1;
        }
    } else if (major < 4) {
        newLook = 0;
    } else {
        newLook = 1;
        skipCtl3d = 1;
    }
}

void probeSystem() {
    applySystemVersion(GetVersion());
}
