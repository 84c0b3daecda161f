// Files for tests: a fresh path in the temporary folder, removed again when the test ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// The whole content of a file, read in one go; empty when it cannot be read.
Bytes readFileBytes(const std::string& path);

class TempFile {
public:
    explicit TempFile(const std::string& suffix = ".bin");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    void write(const Bytes& content) const;
    Bytes read() const;

private:
    std::string path_;
};
