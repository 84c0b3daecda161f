// The host's files: opened the system's way, their handles passed to the module in dataFile
// and usable with _lread, _lwrite and _llseek.
#include "FileFaults.h"
#include "TestHostState.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// 0 can be a valid descriptor, so -1 marks the absence of a file.
const int32_t noFile = -1;

int32_t openSystemFile(const std::string& path, bool forWriting) {
#if defined(_WIN32)
    const HANDLE file = CreateFileA(path.c_str(), forWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? noFile : static_cast<int32_t>(reinterpret_cast<intptr_t>(file));
#else
    const int file = forWriting ? open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                                : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return file < 0 ? noFile : file;
#endif
}

void closeSystemFile(int32_t file) {
#if defined(_WIN32)
    CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)));
#else
    close(file);
#endif
}

}  // namespace

bool TestHost::openForReading(const std::string& path) {
    // A file still open is closed first, as dataFile holds one handle.
    closeFile();
    block_.dataFile = openSystemFile(path, false);
    applyFileFaults();
    return block_.dataFile != noFile;
}

bool TestHost::openForWriting(const std::string& path) {
    closeFile();
    block_.dataFile = openSystemFile(path, true);
    applyFileFaults();
    return block_.dataFile != noFile;
}

void TestHost::closeFile() {
    if (block_.dataFile == noFile) {
        return;
    }
    // The limits are keyed by handle value, which the system may give to the next file, so they
    // are removed before the close. Resetting dataFile makes a second closeFile do nothing.
    clearFileFaults(block_.dataFile);
    closeSystemFile(block_.dataFile);
    block_.dataFile = noFile;
}

void TestHost::applyFileFaults() {
    if (entry_ != nullptr) {
        routeModuleFiles(reinterpret_cast<const void*>(entry_));
    }
    if (block_.dataFile == noFile) {
        return;
    }
    if (faults.readFailAt < 0 && faults.writeFailAt < 0 && !faults.seeksFail) {
        clearFileFaults(block_.dataFile);
    } else {
        setFileFaults(block_.dataFile, faults.readFailAt, faults.writeFailAt, faults.seeksFail);
    }
}
