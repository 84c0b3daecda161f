/*
 * Gives each object a path of its own in the temporary folder without creating the file: that is
 * left to write, and the destructor removes whatever is there.
 */
#include "TempFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

int fileCounter = 0;

}  // namespace

TempFile::TempFile(const std::string& suffix) {
    // The process id keeps test programs running side by side apart, the counter the objects
    // within one: process 812 gets 812-0, then 812-1.
    const std::string name =
        "vori7-test-" + std::to_string(getpid()) + "-" + std::to_string(fileCounter++) + suffix;
    path_ = (std::filesystem::temp_directory_path() / name).string();
}

TempFile::~TempFile() {
    std::remove(path_.c_str());
}

void TempFile::write(const Bytes& content) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

Bytes TempFile::read() const {
    return readFileBytes(path_);
}

Bytes readFileBytes(const std::string& path) {
    // Opened at the end, so that tellg gives the size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return Bytes();
    }
    Bytes content(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(in.gcount()));
    return content;
}
