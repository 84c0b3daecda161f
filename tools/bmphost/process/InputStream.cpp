/*
 * Reads a file or standard input as one stream through a buffer whose unread bytes lie between
 * next_ and end_. After open, head fills the buffer without consuming it, and read empties the
 * buffer before asking the system again, so bytes looked at early are still delivered. The end of
 * the stream and the first read failure are remembered, which stops further reads from the system.
 * For anything but a regular file opened at its start, length and seekablePath use up the stream.
 */
#include "process/InputStream.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

#include "process/Interrupt.h"
#include "process/StandardStreams.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

InputStream::~InputStream() {
    // Standard input is not owned and stays open.
    if (ownsDescriptor_ && descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool InputStream::open(const std::string& path) {
    path_ = path;
    if (path == "-") {
        descriptor_ = 0;
#if defined(_WIN32)
        _setmode(0, _O_BINARY);  // pictures are bytes: no 0x0d 0x0a turned into 0x0a, no end at 0x1a
#endif
    } else {
        for (;;) {
            descriptor_ = openDescriptorShared(path, "rb");
            // A signal that does not ask bmphost to stop only cuts the wait short, and the open is
            // tried again.
            if (descriptor_ >= 0 || errno != EINTR || interruptRequested()) {
                break;
            }
        }
        if (descriptor_ < 0) {
            // Windows refuses to open a folder as a file.
            error_ = interruptRequested() ? "cancelled" : isDirectory(path) ? "is a directory" : std::strerror(errno);
            return false;
        }
        ownsDescriptor_ = true;
    }
    struct stat status;
    if (fstat(descriptor_, &status) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    // Natively a folder can be opened for reading, so it is refused here.
    if (S_ISDIR(status.st_mode)) {
        error_ = "is a directory";
        return false;
    }
    // Standard input may be a regular file that another program has already read part of, so the
    // position must be 0 as well. On a pipe lseek fails and the stream counts as not seekable.
    regularFromStart_ = S_ISREG(status.st_mode) && lseek(descriptor_, 0, SEEK_CUR) == 0;
    return true;
}

long InputStream::readSystem(uint8_t* into, size_t count) {
    for (;;) {
        const long got = static_cast<long>(::read(descriptor_, into, static_cast<unsigned>(count)));
        if (got >= 0) {
            // Counts bytes as they arrive, whether or not a reader has taken them yet; length
            // relies on this.
            fromSystem_ += got;
            return got;
        }
        if (errno != EINTR || interruptRequested()) {
            error_ = interruptRequested() ? "cancelled" : std::strerror(errno);
            return -1;
        }
    }
}

// Callers ask only when the unread bytes do not fill the buffer. With no room left the system
// would be asked for 0 bytes, and its answer of 0 would pass for the end.
bool InputStream::refill() {
    if (atEnd_ || !error_.empty()) {
        return false;
    }
    // What is kept of the head moves to the front, and the buffer fills behind it.
    std::memmove(buffer_, buffer_ + next_, end_ - next_);
    // With next_ at 100 and end_ at 300, the 200 unread bytes now start at 0 and new ones go in
    // from 200.
    end_ -= next_;
    next_ = 0;
    const long got = readSystem(buffer_ + end_, bufferBytes - end_);
    if (got <= 0) {
        atEnd_ = got == 0;
        return false;
    }
    end_ += static_cast<size_t>(got);
    return true;
}

Bytes InputStream::head(size_t count) {
    // Asking for more than the buffer holds could never be met, so the count is cut first.
    count = count < bufferBytes ? count : bufferBytes;
    while (end_ - next_ < count && refill()) {
    }
    const size_t kept = end_ - next_ < count ? end_ - next_ : count;
    return Bytes(buffer_ + next_, buffer_ + next_ + kept);
}

long InputStream::read(uint8_t* into, size_t count) {
    // Buffered bytes are handed out before an end or failure is reported, and alone, so a read may
    // return fewer than `count` while more follow.
    if (next_ < end_) {
        const size_t taken = end_ - next_ < count ? end_ - next_ : count;
        std::memcpy(into, buffer_ + next_, taken);
        next_ += taken;
        return static_cast<long>(taken);
    }
    if (!error_.empty()) {
        return -1;
    }
    if (atEnd_) {
        return 0;
    }
    // Large reads go straight to the caller, small ones through the buffer.
    if (count >= bufferBytes) {
        const long got = readSystem(into, count);
        atEnd_ = got == 0;
        return got;
    }
    if (!refill()) {
        return error_.empty() ? 0 : -1;
    }
    // The buffer now holds at least one byte, so this second call returns from it and goes no
    // deeper.
    return read(into, count);
}

bool InputStream::readAll(uint8_t* into, size_t count) {
    while (count > 0) {
        const long got = read(into, count);
        if (got <= 0) {
            // Bytes read before the early end remain in the caller's memory.
            return false;
        }
        into += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool InputStream::seekablePath(std::string* path) {
    // Standard input is copied even when it is a regular file. Natively the path goes through the
    // open descriptor, so it needs this object alive but still reaches the same file if its name
    // is replaced.
    if (regularFromStart_ && path_ != "-") {
#if defined(_WIN32)
        *path = path_;
#else
        *path = "/proc/self/fd/" + std::to_string(descriptor_);
#endif
        return true;
    }
    if (!spool_.createScratch(std::string(), &error_)) {
        return false;
    }
    std::FILE* file = openFileShared(spool_.path(), "wb");
    if (file == nullptr) {
        error_ = std::strerror(errno);
        return false;
    }
    uint8_t chunk[bufferBytes];
    long got = 0;
    bool written = true;
    // Includes what head has looked at but not what read has already taken, so this belongs before
    // the first read.
    while (written && (got = read(chunk, sizeof chunk)) > 0) {
        written = std::fwrite(chunk, 1, static_cast<size_t>(got), file) == static_cast<size_t>(got);
    }
    if (!written && error_.empty()) {
        error_ = std::strerror(errno);
    }
    // The last bytes may be written only at closing; an earlier reason is kept.
    if (std::fclose(file) != 0 && error_.empty()) {
        error_ = std::strerror(errno);
    }
    *path = spool_.path();
    return error_.empty();
}

int64_t InputStream::length() {
    struct stat status;
    if (regularFromStart_ && fstat(descriptor_, &status) == 0) {
        return static_cast<int64_t>(status.st_size);
    }
    uint8_t chunk[bufferBytes];
    long got = 0;
    while ((got = read(chunk, sizeof chunk)) > 0) {
    }
    // The total includes bytes consumed before this call, not just those dropped here.
    return got < 0 ? -1 : fromSystem_;
}
