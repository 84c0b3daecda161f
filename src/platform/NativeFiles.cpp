// _lread, _lwrite and _llseek over POSIX descriptors, with optional faults per descriptor so
// tests can cut a file short, fill the disk at a chosen byte or make it unable to seek.
#include <unistd.h>

#include <algorithm>
#include <map>

#include "platform/NativePlatform.h"

namespace {

struct FileLimits {
    int64_t readLimit = -1;
    int64_t writeLimit = -1;
    bool seeksFail = false;
};

std::map<HFILE, FileLimits>& limitTable() {
    static std::map<HFILE, FileLimits> table;
    return table;
}

// Bytes that may move from the current position before the limit; count when there is none.
UINT allowedCount(HFILE file, int64_t limit, UINT count) {
    if (limit < 0) {
        return count;
    }
    const off_t position = lseek(file, 0, SEEK_CUR);
    if (position < 0 || position >= limit) {
        return 0;
    }
    return static_cast<UINT>(std::min<int64_t>(count, limit - position));
}

FileLimits limitsOf(HFILE file) {
    const auto found = limitTable().find(file);
    return found == limitTable().end() ? FileLimits() : found->second;
}

}  // namespace

void nativeSetFileLimits(HFILE file, int64_t readLimit, int64_t writeLimit, bool seeksFail) {
    limitTable()[file] = FileLimits{readLimit, writeLimit, seeksFail};
}

void nativeClearFileLimits(HFILE file) {
    limitTable().erase(file);
}

extern "C" UINT _lread(HFILE file, void* buffer, UINT count) {
    const UINT allowed = allowedCount(file, limitsOf(file).readLimit, count);
    UINT done = 0;
    while (done < allowed) {
        const ssize_t got = read(file, static_cast<char*>(buffer) + done, allowed - done);
        if (got < 0) {
            return done == 0 ? static_cast<UINT>(HFILE_ERROR) : done;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<UINT>(got);
    }
    return done;
}

extern "C" UINT _lwrite(HFILE file, const char* buffer, UINT count) {
    const UINT allowed = allowedCount(file, limitsOf(file).writeLimit, count);
    UINT done = 0;
    while (done < allowed) {
        const ssize_t put = write(file, buffer + done, allowed - done);
        if (put <= 0) {
            return done == 0 ? static_cast<UINT>(HFILE_ERROR) : done;
        }
        done += static_cast<UINT>(put);
    }
    return done;
}

extern "C" LONG _llseek(HFILE file, LONG offset, int origin) {
    if (limitsOf(file).seeksFail) {
        return HFILE_ERROR;
    }
    const off_t position = lseek(file, offset, origin);
    // The Windows routine works in 32-bit positions.
    if (position < 0 || position > 0x7FFFFFFF) {
        return HFILE_ERROR;
    }
    return static_cast<LONG>(position);
}
