#include "SaveTarget.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>

#include "Interrupt.h"
#include "RenameWithoutReplacing.h"
#include "WholeFiles.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace {

// A chain of links longer than this is a loop, as the system itself counts.
const int mostLinks = 40;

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

// The file at the end of the path's symbolic links; the path itself when it is none.
bool followLinks(const std::string& path, std::string* target, std::string* problem) {
    std::string at = path;
#if !defined(_WIN32)
    for (int links = 0;; ++links) {
        struct stat status;
        if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            break;
        }
        if (links == mostLinks) {
            *problem = "cannot follow its symbolic links: " + std::string(std::strerror(ELOOP));
            return false;
        }
        char link[4096];
        const ssize_t length = readlink(at.c_str(), link, sizeof link - 1);
        if (length < 0) {
            *problem = "cannot follow its symbolic link: " + systemReason();
            return false;
        }
        link[length] = '\0';
        // A relative link is relative to the folder that holds it.
        const size_t separator = at.find_last_of('/');
        at = link[0] == '/' || separator == std::string::npos ? std::string(link) : at.substr(0, separator + 1) + link;
    }
#else
    (void)problem;
#endif
    *target = at;
    return true;
}

// Whether the user may write the existing file.
bool mayWrite(const std::string& path) {
#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        errno = EACCES;
        return false;
    }
    return true;
#else
    return access(path.c_str(), W_OK) == 0;
#endif
}

// The new file, empty, readable by its owner alone until it is complete.
bool createTemporary(const std::string& path, bool existed) {
#if defined(_WIN32)
    (void)existed;
    const int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return file >= 0 && _close(file) == 0;
#else
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existed ? 0600 : 0666);
    return file >= 0 && close(file) == 0;
#endif
}

#if !defined(_WIN32)
// Holds off the three signals bmphost handles while the rename happens.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int number : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&held, number);
        }
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    // A signal that came while they were held, not yet handled.
    static bool anyPending() {
        sigset_t pending;
        sigpending(&pending);
        return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
               sigismember(&pending, SIGHUP) == 1;
    }

private:
    sigset_t before_;
};
#endif

}  // namespace

bool prepareSaveTarget(const std::string& out, SaveTarget* target, std::string* problem) {
    if (!followLinks(out, &target->path, problem)) {
        return false;
    }
    if (isDirectory(target->path)) {
        *problem = "is a directory";
        return false;
    }
    struct stat status;
    target->existed = stat(target->path.c_str(), &status) == 0;
    if (target->existed) {
        if (!mayWrite(target->path)) {
            *problem = "cannot replace it: " + systemReason() + "; it was left as it was";
            return false;
        }
        target->mode = static_cast<unsigned>(status.st_mode) & 07777;
#if !defined(_WIN32)
        target->owner = static_cast<long>(status.st_uid);
        target->group = static_cast<long>(status.st_gid);
#endif
    }
    target->temporary = target->path + "." + std::to_string(processId()) + ".bmphost-partial";
    if (!createTemporary(target->temporary, target->existed)) {
        *problem = "cannot create a file in its folder: " + systemReason();
        return false;
    }
    return true;
}

bool commitSaveTarget(const SaveTarget& target, std::string* problem) {
#if defined(_WIN32)
    if (interruptRequested()) {
        return false;
    }
    const DWORD replacing = target.keepExisting ? 0 : MOVEFILE_REPLACE_EXISTING;
    if (!MoveFileExA(target.temporary.c_str(), target.path.c_str(), replacing | MOVEFILE_WRITE_THROUGH)) {
        *problem = "cannot replace it: system error " + std::to_string(GetLastError());
        return false;
    }
    return true;
#else
    if (target.existed) {
        // Owner and group first: changing them may clear the set-id bits that chmod then sets.
        // Each may be refused: a user who may not give the file away, or not to that group,
        // keeps it as their own, as any new file.
        static_cast<void>(chown(target.temporary.c_str(), static_cast<uid_t>(target.owner), static_cast<gid_t>(-1)) == 0);
        static_cast<void>(chown(target.temporary.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(target.group)) == 0);
        if (chmod(target.temporary.c_str(), static_cast<mode_t>(target.mode)) != 0) {
            *problem = "cannot give the new file the mode of the old one: " + systemReason();
            return false;
        }
    }
    const SignalsHeld held;
    if (interruptRequested() || SignalsHeld::anyPending()) {
        return false;
    }
    if (target.keepExisting ? !renameWithoutReplacing(target.temporary, target.path)
                            : std::rename(target.temporary.c_str(), target.path.c_str()) != 0) {
        *problem = "cannot replace it: " + systemReason();
        return false;
    }
    return true;
#endif
}

void abandonSaveTarget(const SaveTarget& target) {
    if (!target.temporary.empty()) {
        std::remove(target.temporary.c_str());
    }
}
