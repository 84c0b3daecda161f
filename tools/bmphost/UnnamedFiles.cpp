#include "UnnamedFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

std::string systemReason() {
    return std::strerror(errno);
}

int processId() {
#if defined(_WIN32)
    return static_cast<int>(GetCurrentProcessId());
#else
    return static_cast<int>(getpid());
#endif
}

// The name a save's file has while it is being placed, or from the start where it cannot be
// unnamed.
std::string partialName(const std::string& target) {
    return target + "." + std::to_string(processId()) + ".bmphost-partial";
}

std::string folderOf(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? "." : separator == 0 ? "/" : path.substr(0, separator);
}

#if !defined(_WIN32)

std::string descriptorPath(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// An unnamed file in the folder; -1 with errno, EOPNOTSUPP where its file system has none
// (older kernels answer EISDIR or EINVAL for the flag they do not know).
int openUnnamed(const std::string& folder, unsigned mode) {
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
    if (descriptor < 0 && (errno == EISDIR || errno == EINVAL)) {
        errno = EOPNOTSUPP;
    }
    return descriptor;
}

#endif

}  // namespace

UnnamedFile::~UnnamedFile() {
#if defined(_WIN32)
    if (descriptor_ >= 0) {
        _close(descriptor_);
    }
#else
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
#endif
    if (!named_.empty()) {
        std::remove(named_.c_str());
    }
}

int64_t UnnamedFile::length() const {
#if defined(_WIN32)
    struct _stat64 status;
    return _stat64(path_.c_str(), &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
#else
    struct stat status;
    return descriptor_ >= 0 && fstat(descriptor_, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
#endif
}

bool UnnamedFile::createScratch(const std::string& in, std::string* problem) {
#if defined(_WIN32)
    char system[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof system, system);
    const std::string folder = in.empty() ? std::string(system) : in;
    if ((in.empty() && (length == 0 || length > MAX_PATH)) || GetTempFileNameA(folder.c_str(), "bmh", 0, name) == 0) {
        *problem = "cannot create a temporary file (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    named_ = path_ = name;
    folder_ = folder;
    return true;
#else
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = !in.empty() ? in : variable != nullptr && variable[0] != '\0' ? variable : "/tmp";
    folder_ = folder;
    descriptor_ = openUnnamed(folder, 0600);
    if (descriptor_ < 0 && errno == EOPNOTSUPP) {
        // Named only between its creation and the unlink that follows.
        std::string pattern = folder + "/bmphost.XXXXXX";
        descriptor_ = mkostemp(&pattern[0], O_CLOEXEC);
        if (descriptor_ >= 0) {
            unlink(pattern.c_str());
        }
    }
    if (descriptor_ < 0) {
        *problem = "cannot create a temporary file in " + folder + ": " + systemReason();
        return false;
    }
    path_ = descriptorPath(descriptor_);
    return true;
#endif
}

bool UnnamedFile::createBeside(const std::string& target, unsigned mode, std::string* problem) {
    folder_ = folderOf(target);
#if defined(_WIN32)
    (void)mode;
    const std::string name = partialName(target);
    const int file = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (file < 0 || _close(file) != 0) {
        *problem = systemReason();
        return false;
    }
    named_ = path_ = name;
    return true;
#else
    descriptor_ = openUnnamed(folderOf(target), mode);
    if (descriptor_ >= 0) {
        path_ = descriptorPath(descriptor_);
        return true;
    }
    if (errno != EOPNOTSUPP) {
        *problem = systemReason();
        return false;
    }
    const std::string name = partialName(target);
    descriptor_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (descriptor_ < 0) {
        *problem = systemReason();
        return false;
    }
    named_ = path_ = name;
    return true;
#endif
}

bool UnnamedFile::takeOwnership(unsigned mode, long owner, long group, std::string* problem) {
#if defined(_WIN32)
    (void)mode;
    (void)owner;
    (void)group;
    (void)problem;
    return true;
#else
    // Owner and group first: changing them may clear the set-id bits that the mode then sets.
    // Each may be refused: a user who may not give the file away, or not to that group, keeps
    // it as their own, as any new file.
    static_cast<void>(fchown(descriptor_, static_cast<uid_t>(owner), static_cast<gid_t>(-1)) == 0);
    static_cast<void>(fchown(descriptor_, static_cast<uid_t>(-1), static_cast<gid_t>(group)) == 0);
    if (fchmod(descriptor_, static_cast<mode_t>(mode)) != 0) {
        *problem = systemReason();
        return false;
    }
    return true;
#endif
}

bool UnnamedFile::placeAt(const std::string& target, std::string* problem) {
#if defined(_WIN32)
    if (!MoveFileExA(named_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        *problem = "system error " + std::to_string(GetLastError());
        return false;
    }
    named_.clear();
    return true;
#else
    std::string name = named_;
    if (name.empty()) {
        // A name is needed for the rename: linkat through /proc needs no privilege, where
        // AT_EMPTY_PATH would.
        name = partialName(target);
        int linked = linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == EEXIST) {
            unlink(name.c_str());  // left by an earlier process of the same number
            linked = linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (linked != 0) {
            *problem = systemReason();
            return false;
        }
    }
    const bool renamed = std::rename(name.c_str(), target.c_str()) == 0;
    if (!renamed) {
        const int reason = errno;
        unlink(name.c_str());
        errno = reason;
        *problem = systemReason();
    }
    named_.clear();
    return renamed;
#endif
}
