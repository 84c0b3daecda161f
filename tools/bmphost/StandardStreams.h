// Standard input and output as files: the readers and the module take a file's path, and a
// BMP's sizes are written after its pixels, so standard input is copied to a scratch file
// first, and a picture for standard output is written to one and then copied out.
#pragma once

#include <string>

// A file in the system's folder for temporary files, removed when it goes.
class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // A new empty file; false with the system's reason.
    bool create(std::string* problem);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// All of standard input into the file; false with the system's reason, or "cancelled" once
// interrupted.
bool copyStandardInput(const std::string& path, std::string* problem);
// The file onto standard output; false with the system's reason.
bool copyToStandardOutput(const std::string& path, std::string* problem);
