#include <cstring>

#include "format/RleCodes.h"
#include "write/RleCoding.h"

namespace {

int32_t smaller(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// Four equal units from `at`, the least that starts an encoded run; the caller keeps at + 3
// inside the data.
bool fourEqual(const uint8_t* data, int32_t at) {
    // One comparison of the four bytes against the first one repeated: the literal scan runs
    // this at every unit, where three data-dependent branches would mostly mispredict.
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
    int32_t length = window;
    for (int32_t k = 1; k < window - 4; ++k) {
        if (fourEqual(data, k)) {
            length = k;
            break;
        }
    }
    return smaller(length, longest);
}

}  // namespace

void encodeRuns(RleOutput* out, const uint8_t* data, int32_t units, int32_t pixelsPerUnit) {
    ModuleGlobals* globals = out->globals;
    // Counts in the codes are pixels and never exceed 255.
    const int32_t longest = rleLongestCount / pixelsPerUnit;
    int32_t x = 0;
    while (x < units) {
        const int32_t left = units - x;
        const int32_t reach = smaller(left, longest);
        int32_t same = 1;
        while (same < reach && data[x + same] == data[x]) {
            ++same;
        }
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
        globals->rleX = static_cast<int16_t>(globals->rleX + taken * pixelsPerUnit);
    }
}
