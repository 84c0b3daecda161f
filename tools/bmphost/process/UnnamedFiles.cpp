#include "process/UnnamedFiles.h"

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

#include "process/RenameWithoutReplacing.h"

namespace {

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

std::string systemReason() {
    return std::strerror(errno);
}

std::string descriptorPath(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// An unnamed file in the folder; -1 with errno, EOPNOTSUPP where its file system has none
// (older kernels answer EISDIR or EINVAL for the flag they do not know) and under the hook.
int openUnnamed(const std::string& folder, unsigned mode) {
    static const char* const hook = std::getenv("BMPHOST_NO_O_TMPFILE");
    if (hook != nullptr && hook[0] != '\0') {
        errno = EOPNOTSUPP;
        return -1;
    }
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
    if (handle_ != nullptr) {
        CloseHandle(handle_);  // the system deletes the file with its last handle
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

#if defined(_WIN32)
bool UnnamedFile::openHeld(const std::string& name) {
    // Deleted by the system when its last handle closes, however bmphost ends; others open it
    // shared for deletion (openFileShared).
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    handle_ = file;
    path_ = name;
    return true;
}
#endif

int64_t UnnamedFile::length() const {
#if defined(_WIN32)
    LARGE_INTEGER size;
    return handle_ != nullptr && GetFileSizeEx(handle_, &size) ? static_cast<int64_t>(size.QuadPart) : -1;
#else
    struct stat status;
    return descriptor_ >= 0 && fstat(descriptor_, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
#endif
}

bool UnnamedFile::createScratch(const std::string& in, std::string* problem) {
#if defined(_WIN32)
    char system[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof system, system);
    if (in.empty() && (length == 0 || length > MAX_PATH)) {
        *problem = "cannot find the folder for temporary files (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    folder_ = in.empty() ? std::string(system) : in;
    static int made = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder_ + (folder_.back() == '\\' || folder_.back() == '/' ? "" : "\\") + "bmphost-" +
                                 std::to_string(processId()) + "-" + std::to_string(made++) + ".tmp";
        if (openHeld(name)) {
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    *problem = "cannot create a temporary file in " + folder_ + " (Windows error " + std::to_string(GetLastError()) + ")";
    return false;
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
    if (!openHeld(partialName(target))) {
        *problem = GetLastError() == ERROR_PATH_NOT_FOUND ? std::strerror(ENOENT)
                                                          : "Windows error " + std::to_string(GetLastError());
        return false;
    }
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

bool UnnamedFile::placeAt(const std::string& target, bool replace, std::string* problem) {
#if defined(_WIN32)
    // A second name for the file, which its own name's deletion leaves, moved over the target.
    const std::string name = target + "." + std::to_string(processId()) + ".bmphost-placed";
    DeleteFileA(name.c_str());  // left by an earlier process of the same number
    if (!CreateHardLinkA(name.c_str(), path_.c_str(), nullptr)) {
        *problem = "system error " + std::to_string(GetLastError());
        return false;
    }
    const DWORD replacing = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!MoveFileExA(name.c_str(), target.c_str(), replacing | MOVEFILE_WRITE_THROUGH)) {
        *problem = "system error " + std::to_string(GetLastError());
        DeleteFileA(name.c_str());
        return false;
    }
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
    const bool renamed = replace ? std::rename(name.c_str(), target.c_str()) == 0 : renameWithoutReplacing(name, target);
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
