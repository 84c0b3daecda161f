/*
 * Stores rows of equal length in a file, each at an offset computed from its number, so bands can
 * come and go in whatever order. A file is adopted first; each write or read then seeks to its
 * first row and goes on from there. The first failure stays in error_, blocks later transfers and
 * makes close return false, so a writer can also learn of it at the end.
 */
#include "pixels/RowFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/ResultCodes.h"
#include "process/UnnamedFiles.h"
#include "process/WholeFiles.h"

RowFile::~RowFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// Ownership passes here: the file is closed by close or else by the destructor.
void RowFile::adopt(std::FILE* file, int64_t dataStart, int64_t rowBytes) {
    file_ = file;
    dataStart_ = dataStart;
    rowBytes_ = rowBytes;
}

bool RowFile::fail() {
    // Must run before another call changes errno. It returns false so that callers can return it
    // directly or chain it after ||.
    if (error_.empty()) {
        error_ = std::strerror(errno);
    }
    return false;
}

bool RowFile::seekToRow(int y) {
    // Widened before multiplying, so that large files do not overflow an int.
    const int64_t offset = dataStart_ + static_cast<int64_t>(y) * rowBytes_;
#if defined(_WIN32)
    return _fseeki64(file_, offset, SEEK_SET) == 0 || fail();
#else
    return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0 || fail();
#endif
}

bool RowFile::writeBand(const HostImage& band, int top) {
    if (file_ == nullptr || !error_.empty() || !seekToRow(top)) {
        return false;
    }
    // 10 columns leave 6 spare bits in the last byte; 16 columns leave 0, thanks to the outer
    // remainder.
    const int spareBits = (8 - band.cols % 8) % 8;
    const size_t rowBytes = static_cast<size_t>(rowBytes_);
    if (band.mode != modeBitmap || spareBits == 0) {
        return std::fwrite(band.pixels.data(), 1, band.pixels.size(), file_) == band.pixels.size() || fail();
    }
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < band.rows; ++y) {
        std::memcpy(row.data(), band.pixels.data() + y * rowBytes, rowBytes);
        // With 6 spare bits the mask is 0xC0, keeping the two real pixels. The masking is done on
        // a copy because the band is const.
        row[rowBytes - 1] &= static_cast<uint8_t>(0xFF << spareBits);
        if (std::fwrite(row.data(), 1, rowBytes, file_) != rowBytes) {
            return fail();
        }
    }
    return true;
}

bool RowFile::readRows(int y, int count, uint8_t* rows) {
    if (file_ == nullptr || !error_.empty() || !seekToRow(y)) {
        return false;
    }
    const size_t bytes = static_cast<size_t>(rowBytes_) * static_cast<size_t>(count);
    if (std::fread(rows, 1, bytes, file_) != bytes) {
        // A file that ends early is no stream error and sets no errno, so a reason is supplied for
        // fail to record.
        if (std::ferror(file_) == 0) {
            errno = EIO;
        }
        return fail();
    }
    return true;
}

bool RowFile::close() {
    if (file_ == nullptr) {
        return false;
    }
    // Closing flushes: a full disk may show only here.
    const bool closed = std::fclose(file_) == 0;
    // The stream is gone even when fclose fails; clearing the pointer keeps the destructor from
    // closing it twice.
    file_ = nullptr;
    return (closed || fail()) && error_.empty();
}

bool openScratchRows(const std::string& folder, int64_t rowBytes, RowFile* rows) {
    UnnamedFile scratch;
    std::string problem;
    if (!scratch.createScratch(folder, &problem)) {
        return rows->fail();
    }
    // A second open of the same file, which lives on once the scratch's own is closed.
    std::FILE* file = openFileShared(scratch.path(), "w+b");
    if (file == nullptr) {
        return rows->fail();
    }
    rows->adopt(file, 0, rowBytes);
    return true;
}
