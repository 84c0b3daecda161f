#include <cstring>

#include "format/RleCodes.h"
#include "write/RleCoding.h"

namespace {

int32_t smaller(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// Both targets are little-endian: the lowest byte of a word loaded from memory is the first.
uint64_t loadWord(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Bytes in the word, counted from the lowest, before the lowest set bit; the word is non-zero.
int32_t bytesBelowFirstSet(uint64_t word) {
    return __builtin_ctzll(word) / 8;
}

// The top bit of every byte of the word that is 0, and no other bit.
uint64_t zeroBytes(uint64_t word) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((word & low7) + low7) | word | low7);
}

// Units from `at` on that equal data[at], counted up to `reach` units from `at`, which lie
// inside the data: eight at a time while eight more lie inside the reach.
int32_t runLength(const uint8_t* data, int32_t at, int32_t reach) {
    const uint8_t value = data[at];
    const uint64_t repeated = value * 0x0101010101010101ull;
    int32_t same = 1;
    while (same + 8 <= reach) {
        const uint64_t differs = loadWord(data + at + same) ^ repeated;
        if (differs != 0) {
            return same + bytesBelowFirstSet(differs);
        }
        same += 8;
    }
    while (same < reach && data[at + same] == value) {
        ++same;
    }
    return same;
}

// Four equal units from `at`, the least that starts an encoded run; the caller keeps at + 3
// inside the data.
bool fourEqual(const uint8_t* data, int32_t at) {
    // One comparison of the four bytes against the first one repeated, where three
    // data-dependent branches would mostly mispredict.
    uint32_t four;
    std::memcpy(&four, data + at, sizeof four);
    return four == data[at] * 0x01010101u;
}

// A literal stretch of `units` units: too short for an absolute run, it goes out as encoded
// runs of one unit each.
void emitLiteral(RleOutput* out, const uint8_t* data, int32_t units, int32_t pixelsPerUnit) {
    if (units >= rleShortestAbsolute) {
        emitAbsolute(out, data, units, pixelsPerUnit);
        return;
    }
    for (int32_t i = 0; i < units; ++i) {
        emitCode(out, static_cast<uint8_t>(pixelsPerUnit), data[i]);
    }
}

// Units of the literal stretch at the start of `data` (`left` units remain): it ends where
// four equal units begin, looked for only while the group starts at least five units before
// the end of a window of `longest` + 4 units, so the window sees past what one absolute run
// can hold; the stretch is then capped at `longest`.
int32_t literalLength(const uint8_t* data, int32_t left, int32_t longest) {
    const int32_t window = smaller(left, longest + 4);
    const int32_t lastStart = window - 5;
    int32_t k = 1;
    // Six starts at a time from two words, units k to k + 8, while they lie inside the data:
    // byte i of `pairs` marks unit k + i equal to the next, and four equal units start where
    // three such marks follow each other.
    while (k <= lastStart && k + 9 <= left) {
        const uint64_t pairs = zeroBytes(loadWord(data + k) ^ loadWord(data + k + 1));
        const uint64_t groups = pairs & pairs >> 8 & pairs >> 16;
        if (groups != 0) {
            const int32_t start = k + bytesBelowFirstSet(groups);
            return smaller(start <= lastStart ? start : window, longest);
        }
        k += 6;
    }
    for (; k <= lastStart; ++k) {
        if (fourEqual(data, k)) {
            return smaller(k, longest);
        }
    }
    return smaller(window, longest);
}

}  // namespace

void encodeRuns(RleOutput* out, const uint8_t* data, int32_t units, int32_t pixelsPerUnit) {
    // Counts in the codes are pixels and never exceed 255.
    const int32_t longest = rleLongestCount / pixelsPerUnit;
    int32_t x = 0;
    while (x < units) {
        const int32_t left = units - x;
        const int32_t reach = smaller(left, longest);
        const int32_t same = runLength(data, x, reach);
        // Four equal units start a run; fewer make one only where they end the stretch.
        int32_t taken;
        if (same >= 4 || same == reach) {
            taken = same;
            emitCode(out, static_cast<uint8_t>(taken * pixelsPerUnit), data[x]);
        } else {
            taken = reach < 4 ? reach : literalLength(data + x, left, longest);
            emitLiteral(out, data + x, taken, pixelsPerUnit);
        }
        x += taken;
    }
    out->globals->rleX += units * pixelsPerUnit;
}
