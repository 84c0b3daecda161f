#include "process/SaveTarget.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>

#include "process/Interrupt.h"
#include "process/StandardStreams.h"
#include "process/WholeFiles.h"

#if defined(_WIN32)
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

// OUT that is not a regular file, opened for writing as it is, never truncated or created.
// A FIFO's open waits for a reader: a signal ends the wait (its handler restarts nothing).
std::FILE* openToWriteInto(const std::string& path, std::string* problem) {
#if defined(_WIN32)
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    if (stream == nullptr) {
        *problem = "cannot open it for writing: " + systemReason();
    }
    return stream;
#else
    for (;;) {
        const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (descriptor >= 0) {
            std::FILE* stream = fdopen(descriptor, "wb");
            if (stream == nullptr) {
                *problem = "cannot open it for writing: " + systemReason();
                close(descriptor);
            }
            return stream;
        }
        if (errno != EINTR) {
            *problem = "cannot open it for writing: " + systemReason();
            return nullptr;
        }
        if (interruptRequested()) {
            return nullptr;
        }
    }
#endif
}

#if !defined(_WIN32)
// Holds off the signals bmphost handles while the rename happens.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int number : interruptSignals()) {
            sigaddset(&held, number);
        }
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    // A signal that came while they were held, not yet handled.
    static bool anyPending() {
        sigset_t pending;
        sigpending(&pending);
        for (int number : interruptSignals()) {
            if (sigismember(&pending, number) == 1) {
                return true;
            }
        }
        return false;
    }

private:
    sigset_t before_;
};
#endif

}  // namespace

SaveTarget::~SaveTarget() {
    if (ownsStream && stream != nullptr) {
        std::fclose(stream);
    }
}

bool prepareSaveTarget(const std::string& out, bool toStandardOutput, SaveTarget* target, std::string* problem) {
    target->path = out;
    struct stat status;
    if (toStandardOutput) {
        target->intoStream = true;
        target->stream = stdout;
    } else if (stat(out.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        // Its links are not followed by hand: /dev/stdout leads to names such as pipe:[1234].
        target->intoStream = true;
        target->stream = openToWriteInto(out, problem);
        target->ownsStream = true;
        if (target->stream == nullptr) {
            return false;
        }
    }
    if (target->intoStream) {
        if (!target->temporary.createScratch(std::string(), problem)) {
            return false;
        }
        return true;
    }
    if (!followLinks(out, &target->path, problem)) {
        return false;
    }
    if (isDirectory(target->path)) {
        *problem = "is a directory";
        return false;
    }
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
    // Readable by its owner alone until it is complete.
    if (!target->temporary.createBeside(target->path, target->existed ? 0600 : 0666, problem)) {
        *problem = "cannot create a file in its folder: " + *problem;
        return false;
    }
    return true;
}

bool commitSaveTarget(SaveTarget* target, int64_t* length, std::string* problem) {
    *length = target->temporary.length();
    if (target->intoStream) {
        if (interruptRequested()) {
            return false;
        }
        bool copied = copyFileToStream(target->temporary.path(), target->stream, problem);
        if (target->ownsStream) {
            // Closing flushes: a device that is full may tell only here.
            const bool closed = std::fclose(target->stream) == 0;
            target->stream = nullptr;
            if (copied && !closed) {
                *problem = systemReason();
                copied = false;
            }
        }
        if (!copied && !interruptRequested()) {
            *problem = "cannot write it: " + *problem;
        }
        return copied;
    }
    if (target->existed && !target->temporary.takeOwnership(target->mode, target->owner, target->group, problem)) {
        *problem = "cannot give the new file the mode of the old one: " + *problem;
        return false;
    }
#if !defined(_WIN32)
    const SignalsHeld held;
    if (SignalsHeld::anyPending()) {
        return false;
    }
#endif
    if (interruptRequested()) {
        return false;
    }
    if (!target->temporary.placeAt(target->path, !target->keepExisting, problem)) {
        *problem = "cannot replace it: " + *problem;
        return false;
    }
    return true;
}
