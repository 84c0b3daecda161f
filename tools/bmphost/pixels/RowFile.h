// Rows of one length in a file, after a header, written band by band at their places in any
// order (the module hands bands from the bottom of the image up) and read back in any order.
// The bits past the last column of a bitmap row are written as 0.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "TestHost.h"

class RowFile {
public:
    RowFile() = default;
    ~RowFile();
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;

    // Takes the open file, whose rows begin at byte `dataStart`.
    void adopt(std::FILE* file, int64_t dataStart, int64_t rowBytes);
    bool writeBand(const HostImage& band, int top);
    bool readRow(int y, uint8_t* row) { return readRows(y, 1, row); }
    // `count` rows from row `y` on, by one seek and one read.
    bool readRows(int y, int count, uint8_t* rows);
    // Flushed and closed.
    bool close();
    // The system's reason for the first failure; records it from errno when there is none.
    bool fail();
    const std::string& error() const { return error_; }

private:
    bool seekToRow(int y);

    std::FILE* file_ = nullptr;
    int64_t dataStart_ = 0;
    int64_t rowBytes_ = 0;
    std::string error_;
};

// A file of rows in `folder` (the system's folder for temporary files when it is empty), which
// no name reaches (UnnamedFiles.h). False with the system's reason.
bool openScratchRows(const std::string& folder, int64_t rowBytes, RowFile* rows);
