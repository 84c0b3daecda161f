// IN opened once and read as a stream, whatever it is: a file, a FIFO, a process
// substitution's /dev/fd path or standard input ("-"). Reads go through a buffer of its own,
// so that the kind is told from the first bytes and every reader still sees the stream from
// its start. A signal ends a wait in the open (a FIFO waits for its writer) or in a read: the
// handlers restart no call (Interrupt.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "process/UnnamedFiles.h"
#include "process/WholeFiles.h"

class InputStream {
public:
    InputStream() = default;
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    // Opens IN ("-": standard input). False with the system's reason, or once interrupted.
    bool open(const std::string& path);
    // Up to `count` of the first bytes (fewer when the stream is shorter), kept for the
    // readers; at most the buffer's size. Empty after a failure.
    Bytes head(size_t count);
    // Reads up to `count` bytes: the number read, 0 at the end of the stream, -1 after a
    // failure or an interrupt (error() says which).
    long read(uint8_t* into, size_t count);
    // Exactly `count` bytes; false at an early end (with no error) or a failure.
    bool readAll(uint8_t* into, size_t count);
    // One byte, or -1 at the end or after a failure.
    int readByte() {
        if (next_ == end_ && !refill()) {
            return -1;
        }
        return buffer_[next_++];
    }
    // The stream's length in bytes: a regular file's size, any other stream's bytes read to its
    // end (what is left of it is read and dropped). -1 after a failure.
    int64_t length();
    // The system's reason for a failure, "cancelled" once interrupted; empty otherwise.
    const std::string& error() const { return error_; }

    // A path the module can open and seek, holding the stream from its start: IN's own file
    // when it is a regular file read from its start, else a scratch file (UnnamedFiles.h) that
    // the rest of the stream is copied into. False with the reason.
    bool seekablePath(std::string* path);

private:
    static const size_t bufferBytes = 1 << 16;

    bool refill();
    long readSystem(uint8_t* into, size_t count);

    int descriptor_ = -1;
    bool ownsDescriptor_ = false;
    bool regularFromStart_ = false;
    std::string path_;
    uint8_t buffer_[bufferBytes];
    size_t next_ = 0;
    size_t end_ = 0;
    bool atEnd_ = false;
    int64_t fromSystem_ = 0;  // bytes the system gave
    std::string error_;
    UnnamedFile spool_;
};
