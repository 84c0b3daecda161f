/*
 * Reads a file's first bytes, length or kind from its path, opening or querying it afresh each
 * time, and cuts a path down to its last name; no state passes from one call to the next.
 */
#include "WholeFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

std::string systemReason() {
    return std::strerror(errno);
}

}  // namespace

bool readFileHead(const std::string& path, size_t count, Bytes* head, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = systemReason();
        return false;
    }
    head->resize(count);
    // Sized to `count` for the read, then cut to what fread delivered: a 10-byte file asked for 16
    // bytes leaves 10 in the vector.
    head->resize(std::fread(head->data(), 1, count, file));
    std::fclose(file);
    return true;
}

int64_t fileLength(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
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
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string baseName(const std::string& path) {
    // Both separators count on every platform: "a/b\c.bmp" gives "c.bmp", and a path ending in a
    // separator gives an empty name.
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}
