/*
 * Backs the fuzz targets with rule checks that report through one replaceable handler, a module
 * attach step, and files held in memory. The host checks go through fuzzRequire, so a replaced
 * handler receives them too. Trouble in creating or filling a memory file bypasses that handler
 * and aborts at once.
 */
#include "FuzzSupport.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "entry/LibraryEntry.h"

namespace {

void abortOnFailure(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

FuzzFailureHandler failureHandler = abortOnFailure;

}  // namespace

// Null restores the aborting default, so fuzzRequire can call the handler without a check.
void setFuzzFailureHandler(FuzzFailureHandler handler) {
    failureHandler = handler != nullptr ? handler : abortOnFailure;
}

void fuzzRequire(bool holds, const std::string& what) {
    if (!holds) {
        failureHandler(what);
    }
}

void attachModuleOnce() {
    // A local static is initialised on the first call alone, so targets can call this for every
    // input.
    static const int attached = libraryEntry(nullptr, DLL_PROCESS_ATTACH, nullptr);
    (void)attached;
}

MemoryFile::MemoryFile() {
    fd_ = memfd_create("vori7-fuzz", MFD_CLOEXEC);
    if (fd_ < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    // Opening the descriptor's entry gives the host a file of its own, with its own position.
    path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::MemoryFile(const uint8_t* data, size_t size) : MemoryFile() {
    size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd_, data + done, size - done);
        if (put <= 0) {
            std::perror("write");
            std::abort();
        }
        // A write may take fewer bytes than asked: of 10, if 6 go, the next pass sends 4 from data
        // + 6.
        done += static_cast<size_t>(put);
    }
}

// path_ names this descriptor, so the path is good only while the object lives.
MemoryFile::~MemoryFile() {
    close(fd_);
}

std::vector<uint8_t> MemoryFile::content() const {
    struct stat status;
    if (fstat(fd_, &status) != 0) {
        return {};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        // Reading at an explicit offset matters: filling the file left the descriptor's position
        // at its end.
        const ssize_t got = pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got <= 0) {
            // Drops the zeroed tail that was never read.
            bytes.resize(done);
            break;
        }
        done += static_cast<size_t>(got);
    }
    return bytes;
}

// If the handler returns, the later checks still run, so one call can report several broken rules.
void requireHostLeftClean(TestHost& host, const std::string& family) {
    const HostReport report = host.report();
    fuzzRequire(report.liveBuffers == 0, family + ": a buffer is still allocated");
    fuzzRequire(report.bufferLockBalance == 0, family + ": buffer locks are not balanced");
    fuzzRequire(report.unlockOfUnlocked == 0, family + ": a buffer was unlocked that was not locked");
    fuzzRequire(report.releaseOfLocked == 0, family + ": a buffer was released while locked");
    fuzzRequire(report.badBufferIds == 0, family + ": a buffer id the host never gave");
    fuzzRequire(report.badLockFlags == 0, family + ": lock called with a flag other than 1");
    fuzzRequire(report.handleLockBalance == 0, family + ": HLock and HUnlock are not balanced");
    fuzzRequire(report.areasOutsideBuffer == 0, family + ": an area outside the stripe buffer");
    fuzzRequire(report.disposeOfUnknown == 0, family + ": a handle disposed of twice or never made");
    fuzzRequire(host.block().pixels == nullptr, family + ": pixels left set after the finish phase");
}
