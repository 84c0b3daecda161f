// What the save tests share: the kinds of file the layout can produce, with the descriptor
// that asks for each, and images whose rows mix empty stretches, runs and noise.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "LoadedModule.h"
#include "TempFile.h"
#include "TestHost.h"

// A four-character code, the first character in the most significant byte.
uint32_t fourCC(const char* text);

struct SaveKind {
    const char* name;
    int16_t mode;
    int colors;               // indexed images: palette entries in use
    const char* platform;     // "Win " or "OS2 "
    const char* depthAsked;   // "BD1 ", "BD4 ", "BD8 " or "BD24"
    bool compressionAsked;
    uint16_t depth;           // what the file gets
    uint32_t compression;
};
extern const std::vector<SaveKind> saveKinds;
// GoogleTest's printer for a case's parameter: the kind's name rather than its bytes.
inline void PrintTo(const SaveKind& kind, std::ostream* out) {
    *out << kind.name;
}
// The kind of that name; a name that is none fails the test.
const SaveKind& kindNamed(const std::string& name);

// The descriptor items that ask for a kind.
DescriptorItems itemsFor(const SaveKind& kind);

// An image of the kind's mode: rows are empty, noise, runs of random length, or sparse, as the
// seed draws them; with solidEdges every row starts and ends with a non-zero sample. Indexed
// images use entries 0 to colors - 1, entry 0 black, the rest of the table black filler;
// entries in use are neither black nor white otherwise.
HostImage makeImage(const SaveKind& kind, int16_t cols, int16_t rows, uint32_t seed, bool solidEdges = false);

// The file a new host's save of the image writes with the kind's descriptor; a failed save
// is reported and gives what was written.
Bytes savedBytes(const SaveKind& kind, const HostImage& image);

uint32_t littleEndian32(const Bytes& bytes, size_t at);
int32_t roundUpTo4(int32_t value);

