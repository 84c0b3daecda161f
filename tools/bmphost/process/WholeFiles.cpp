/*
 * Opens files by path and answers small questions about them. Both openers share one route:
 * openFileShared wraps the descriptor from openDescriptorShared in a stream, which readFileHead
 * and fileLength use and close themselves. On Windows the sharing flags let a file be opened while
 * another handle holds it for deletion.
 */
#include "process/WholeFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include <fcntl.h>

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

}  // namespace

int openDescriptorShared(const std::string& path, const char* mode) {
    const bool reading = mode[0] == 'r';
    const bool updating = std::strchr(mode, '+') != nullptr;
#if defined(_WIN32)
    const HANDLE file = CreateFileA(path.c_str(), reading && !updating ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    reading ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(file), (reading && !updating ? _O_RDONLY : _O_RDWR) | _O_BINARY);
    // Once converted, the handle belongs to the descriptor and is closed with it; only a failed
    // conversion leaves it to be closed here.
    if (descriptor < 0) {
        CloseHandle(file);
    }
    return descriptor;
#else
    // "rb" gives O_RDONLY, "r+b" gives O_RDWR on a file that must exist, and "wb" gives O_RDWR
    // with creation and truncation.
    const int access = reading && !updating ? O_RDONLY : O_RDWR | (reading ? 0 : O_CREAT | O_TRUNC);
    return open(path.c_str(), access | O_NOCTTY | O_CLOEXEC, 0666);
#endif
}

std::FILE* openFileShared(const std::string& path, const char* mode) {
    const int descriptor = openDescriptorShared(path, mode);
    if (descriptor < 0) {
        return nullptr;
    }
#if defined(_WIN32)
    std::FILE* stream = _fdopen(descriptor, mode);
    if (stream == nullptr) {
        _close(descriptor);
    }
#else
    std::FILE* stream = fdopen(descriptor, mode);
    if (stream == nullptr) {
        close(descriptor);
    }
#endif
    return stream;
}

bool readFileHead(const std::string& path, size_t count, Bytes* head, std::string* error) {
    std::FILE* file = openFileShared(path, "rb");
    if (file == nullptr) {
        *error = systemReason();
        return false;
    }
    head->resize(count);
    // Shrinks to what was read: 54 bytes asked of a 10-byte file leave 10 and still return true,
    // so callers have to check the size.
    head->resize(std::fread(head->data(), 1, count, file));
    std::fclose(file);
    return true;
}

int64_t fileLength(const std::string& path) {
    std::FILE* file = openFileShared(path, "rb");
    if (file == nullptr) {
        return -1;
    }
    int64_t length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    std::fclose(file);
    return length;
}

bool isDirectory(const std::string& path) {
    struct stat status;
    // stat follows symbolic links, so a link to a folder counts as one; a path that cannot be
    // looked up gives false.
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string baseName(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    // "a/b.bmp" gives "b.bmp", and a path that ends in a separator gives an empty name.
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
