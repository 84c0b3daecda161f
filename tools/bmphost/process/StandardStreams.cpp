/*
 * Copies a finished file onto an open stream in chunks of 65536 bytes, looking for an interrupt
 * before each read. Only the source is opened and closed here; the destination stays open for the
 * caller.
 */
#include "process/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "process/Interrupt.h"
#include "process/WholeFiles.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

const size_t chunkBytes = 1 << 16;

// Pictures are bytes: Windows must not turn their 0x0a into 0x0d 0x0a, nor stop at 0x1a.
void makeBinary(std::FILE* stream) {
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

// From one stream to the other to the end; false with the reason.
bool copyStream(std::FILE* from, std::FILE* to, std::string* problem) {
    char chunk[chunkBytes];
    for (;;) {
        if (interruptRequested()) {
            *problem = "cancelled";
            return false;
        }
        const size_t got = std::fread(chunk, 1, sizeof chunk, from);
        if (got > 0 && std::fwrite(chunk, 1, got, to) != got) {
            *problem = std::strerror(errno);
            return false;
        }
        // A short read means the end of the file or a read error, which ferror tells apart after
        // the loop. A file of exactly 65536 bytes takes a second read, which returns 0.
        if (got < sizeof chunk) {
            break;
        }
    }
    if (std::ferror(from)) {
        *problem = std::strerror(errno);
        return false;
    }
    if (std::fflush(to) != 0) {
        *problem = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool copyFileToStream(const std::string& path, std::FILE* to, std::string* problem) {
    std::FILE* file = openFileShared(path, "rb");
    if (file == nullptr) {
        *problem = std::strerror(errno);
        return false;
    }
    // Text already buffered goes out before the mode changes, so that on Windows it is still
    // written as text.
    std::fflush(to);
    makeBinary(to);
    const bool copied = copyStream(file, to, problem);
    std::fclose(file);
    return copied;
}
