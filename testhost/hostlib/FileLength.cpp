// GetEOF: the length of an open file, from the system's own record of it.
#include "HostLibState.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

// The file handle names no open file, or its length does not fit the 32-bit answer.
const int16_t eofBadFile = -51;

}  // namespace

extern "C" int16_t HOSTCALL GetEOF(int32_t file, int32_t* length) {
    if (hostLibState().eofCode != 0) {
        return hostLibState().eofCode;
    }
#if defined(_WIN32)
    DWORD high = 0;
    const DWORD low = GetFileSize(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)), &high);
    if ((low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || low > 0x7FFFFFFF) {
        return eofBadFile;
    }
    *length = static_cast<int32_t>(low);
#else
    struct stat status;
    if (fstat(file, &status) != 0 || status.st_size > 0x7FFFFFFF) {
        return eofBadFile;
    }
    *length = static_cast<int32_t>(status.st_size);
#endif
    return 0;
}
