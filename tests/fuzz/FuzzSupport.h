// What the fuzz targets share: reading an input field by field, files held in memory, and the
// checks that end a run when the module breaks a rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TestHost.h"

// The targets' hosts move stripes with the fast moves of bench/FastStripeCopy.h (held to the
// test host's plain moves by their own test): moved a sample at a time, a wide picture's rows
// would take most of each run, and a long run would try a tenth of the inputs.

// A target's entry: one input, any bytes; returns 0 as libFuzzer expects.
typedef int (*FuzzTarget)(const uint8_t* data, size_t size);

int fuzzReadFamily(const uint8_t* data, size_t size);
int fuzzRleDecoders(const uint8_t* data, size_t size);
int fuzzSaveFamilies(const uint8_t* data, size_t size);
int fuzzOptionsStep(const uint8_t* data, size_t size);

// Called with a description of each broken rule; the default prints it and aborts, which
// libFuzzer reports as a crash and keeps the input.
typedef void (*FuzzFailureHandler)(const std::string& what);
void setFuzzFailureHandler(FuzzFailureHandler handler);
void fuzzRequire(bool holds, const std::string& what);

// Runs the module's load-time step once, as loading the module does: the targets link the
// module's code in, which has no load hook of its own.
void attachModuleOnce();

// The unsigned value of `count` bytes (1 to 4), least significant first, as files hold them.
inline uint32_t littleEndian(const uint8_t* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// The input taken from the front, field by field; past its end every field reads 0.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | byte() << 8);
    }
    size_t left() const { return size_ - at_; }
    const uint8_t* rest() const { return data_ + at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A file that lives in memory, reached by a path as the host opens files: no disk, and
// nothing left behind by a run that aborts.
class MemoryFile {
public:
    MemoryFile();
    MemoryFile(const uint8_t* data, size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& path() const { return path_; }
    std::vector<uint8_t> content() const;

private:
    int fd_ = -1;
    std::string path_;
};

// What every family must leave behind in the host, whatever its outcome: no buffer, no lock,
// no stray area, no handle disposed of that the host did not know, pixels null. `family`
// names the run in the message.
void requireHostLeftClean(TestHost& host, const std::string& family);
