/*
 * Keeps rows of equal length at computed places in a file, so that bands can arrive in any order.
 * adopt must come first and hands over ownership of the open file; writeBand and readRow then seek
 * before they transfer, and close or the destructor ends it. The first failure is remembered and
 * stops later reads and writes.
 */
#include "RowFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "entry/ResultCodes.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

// A failed flush goes unnoticed here; only close reports it.
RowFile::~RowFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void RowFile::adopt(std::FILE* file, int64_t dataStart, int64_t rowBytes) {
    file_ = file;
    dataStart_ = dataStart;
    rowBytes_ = rowBytes;
}

// Must run before another call changes errno. It returns false so that callers can end a test with
// it.
bool RowFile::fail() {
    if (error_.empty()) {
        error_ = std::strerror(errno);
    }
    return false;
}

// Computed in 64 bits: row 30000 of 90000-byte rows starts 2.7 billion bytes in, past a signed
// 32-bit offset. The seek also lets one stream switch between writing and reading.
bool RowFile::seekToRow(int y) {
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
    // 10 columns leave 6 spare bits, and the mask below becomes 0xC0; 16 columns leave none.
    const int spareBits = (8 - band.cols % 8) % 8;
    const size_t rowBytes = static_cast<size_t>(rowBytes_);
    if (band.mode != modeBitmap || spareBits == 0) {
        return std::fwrite(band.pixels.data(), 1, band.pixels.size(), file_) == band.pixels.size() || fail();
    }
    std::vector<uint8_t> row(rowBytes);
    for (int y = 0; y < band.rows; ++y) {
        std::memcpy(row.data(), band.pixels.data() + y * rowBytes, rowBytes);
        row[rowBytes - 1] &= static_cast<uint8_t>(0xFF << spareBits);
        if (std::fwrite(row.data(), 1, rowBytes, file_) != rowBytes) {
            return fail();
        }
    }
    return true;
}

bool RowFile::readRow(int y, uint8_t* row) {
    if (file_ == nullptr || !error_.empty() || !seekToRow(y)) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(rowBytes_);
    if (std::fread(row, 1, rowBytes, file_) != rowBytes) {
        // A plain end of file sets no errno, so fail would record an unrelated reason.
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
    // The stream is gone even when closing failed, so the destructor must not close it again.
    file_ = nullptr;
    return (closed || fail()) && error_.empty();
}

// Creation is exclusive: an existing file of that name makes the call fail and is not overwritten.
bool openScratchRows(const std::string& besidePath, int64_t rowBytes, RowFile* rows) {
    const std::string path = besidePath + "-rows";
#if defined(_WIN32)
    // Deleted by the system when its last handle closes.
    const int descriptor = _open(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_TEMPORARY,
                                 _S_IREAD | _S_IWRITE);
    std::FILE* file = descriptor >= 0 ? _fdopen(descriptor, "w+b") : nullptr;
#else
    // Unlinked at once: the data lives as long as the open file.
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        unlink(path.c_str());
    }
    std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "w+b") : nullptr;
#endif
    if (file == nullptr) {
        // Closing the descriptor may change errno, which fail still has to read.
        const int reason = errno;
        if (descriptor >= 0) {
#if defined(_WIN32)
            _close(descriptor);
#else
            ::close(descriptor);
#endif
        }
        errno = reason;
        return rows->fail();
    }
    rows->adopt(file, 0, rowBytes);
    return true;
}
