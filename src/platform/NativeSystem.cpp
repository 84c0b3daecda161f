// The system's version, settable by tests, and the system folder.
#include <cstring>

#include "platform/NativePlatform.h"

namespace {

// Windows NT 6.1, build 7601: major 6 in the lowest byte, minor 1, build in the high word.
DWORD currentVersion = 0x1DB10106;

const char systemFolder[] = "C:\\Windows\\system32";

}  // namespace

void nativeSetVersion(DWORD version) {
    currentVersion = version;
}

extern "C" DWORD GetVersion() {
    return currentVersion;
}

extern "C" UINT GetSystemDirectoryA(char* buffer, UINT size) {
    const UINT length = sizeof(systemFolder) - 1;
    if (buffer == nullptr || size <= length) {
        return length + 1;  // the size needed, with the terminator
    }
    std::memcpy(buffer, systemFolder, length + 1);
    return length;
}
