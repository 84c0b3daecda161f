#include "TempFile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

int fileCounter = 0;

}  // namespace

TempFile::TempFile(const std::string& suffix) {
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
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
