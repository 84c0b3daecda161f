// The RLE painters at their margins. Each painter is named in turn and handed streams whose
// widest codes meet its two margins: the held bytes exactly at its load margin and one and two
// bytes below it (an absolute run of 255 with only 256 bytes held), and the cursor exactly its
// store margin below the row's bound, a column either side of that, two columns past it (where
// the painter goes on in the scratch row), where the code ends in the row's last column, and
// where it starts there, storing furthest past the scratch row's start; in rows of 1024 and of
// 32767 pixels (whose stripe row is one byte longer than the cursor's bound), with the file
// buffer at several capacities. Every row must equal an independent reading of the codes and leave the guard
// bytes around it as they were.
#include <gtest/gtest.h>

#include <string>

#include "RleReference.h"
#include "RleRowDecoding.h"
#include "base/ResultCodes.h"
#include "platform/VectorLoops.h"
#include "read/RlePainters.h"

namespace {

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Data bytes of an absolute run, none of them 0 and no two neighbours alike, so that a byte
// loaded from anywhere else shows in the row.
Bytes absoluteRun(bool nibbles, int32_t count) {
    const int32_t dataBytes = nibbles ? (count + 1) / 2 : count;
    Bytes code = {0x00, static_cast<uint8_t>(count)};
    for (int32_t i = 0; i < dataBytes; ++i) {
        code.push_back(static_cast<uint8_t>(nibbles ? (1 + i % 15) << 4 | (1 + (i + 7) % 15) : 1 + i % 251));
    }
    if (dataBytes % 2 == 1) {
        code.push_back(0x00);
    }
    return code;
}

// The codes that bring the cursor from column 0 to `column` along the row: deltas of 255 and
// one of what remains.
Bytes deltasTo(int32_t column) {
    Bytes codes;
    for (; column > 0; column -= 255) {
        codes = codes + Bytes{0x00, 0x02, static_cast<uint8_t>(column < 255 ? column : 255), 0x00};
    }
    return codes;
}

// A code, or codes, that a painter takes whole at the edge of a margin.
struct Probe {
    const char* name;
    Bytes codes;
    int32_t pixels;
};

std::vector<Probe> probesFor(bool nibbles) {
    const Bytes run255 = {0xFF, 0x36};
    const Bytes run16 = {0x10, 0x47};
    // Eight runs of `count` pixels, each of its own two values.
    const auto eightRuns = [](uint8_t count) {
        Bytes runs;
        for (uint8_t value = 1; value <= 8; ++value) {
            runs = runs + Bytes{count, static_cast<uint8_t>(value * 0x11 + 0x10)};
        }
        return runs;
    };
    return {
        {"an absolute run of 255, then a run of 255", absoluteRun(nibbles, 255) + run255, 510},
        {"an absolute run of 255", absoluteRun(nibbles, 255), 255},
        {"an absolute run of 254", absoluteRun(nibbles, 254), 254},
        {"a run of 255", run255, 255},
        {"an absolute run of 64", absoluteRun(nibbles, 64), 64},
        {"an absolute run of 63", absoluteRun(nibbles, 63), 63},
        {"a run of 64", Bytes{0x40, 0x69}, 64},
        {"an absolute run of 17", absoluteRun(nibbles, 17), 17},
        {"an absolute run of 16", absoluteRun(nibbles, 16), 16},
        {"an absolute run of 15 and its pad, then a run", absoluteRun(nibbles, 15) + Bytes{0x03, 0x58}, 18},
        {"a run of 16", run16, 16},
        {"eight runs of two", eightRuns(2), 16},
        {"eight runs of 30, the widest RLE4 group", eightRuns(30), 240},
        {"eight runs of 31, one past the widest RLE4 group", eightRuns(31), 248},
        {"seven runs of one, then a run of 249, past the widest RLE4 group",
         Bytes{0x01, 0x12, 0x01, 0x23, 0x01, 0x34, 0x01, 0x45, 0x01, 0x56, 0x01, 0x67, 0x01, 0x78, 0xF9, 0x89}, 256},
        {"a run of one, then runs of 200", Bytes{0x01, 0x2A, 0xC8, 0x3B, 0xC8, 0x4C, 0xC8, 0x5D}, 601},
    };
}

struct MarginCase {
    std::string name;
    Bytes stream;
    int32_t width;
    int32_t height;
    std::vector<uint32_t> capacities;
};

const Bytes endOfLine = {0x00, 0x00};
const Bytes endOfBitmap = {0x00, 0x01};

// The streams that put each probe at the painter's edges.
std::vector<MarginCase> casesAtTheMargins(const RlePainter& painter, bool nibbles) {
    std::vector<MarginCase> cases;
    const int32_t filler = 40;  // runs of one pixel, which every painter takes, before the probe
    Bytes runs;
    for (int32_t i = 0; i < filler; ++i) {
        runs = runs + Bytes{0x01, 0x05};
    }
    for (const Probe& probe : probesFor(nibbles)) {
        const Bytes after = endOfLine + Bytes{0x02, 0x09} + endOfBitmap;
        // The buffer's first fill ends where the probe has the held bytes wanted.
        for (int32_t below = 0; below <= 2; ++below) {
            const uint32_t capacity = static_cast<uint32_t>(runs.size()) + painter.loadMargin - below;
            cases.push_back({std::string(probe.name) + " with " + std::to_string(painter.loadMargin - below) +
                                 " bytes held",
                             runs + probe.codes + after, 1024, 2, {capacity}});
        }
        for (const int32_t width : {1024, 32767}) {
            const int32_t bound = std::min(rleLineBytes(width), 32767);
            const int32_t edge = bound - painter.storeMargin;
            for (const int32_t column : {edge - 1, edge, edge + 1, edge + 2, width - probe.pixels, bound - 1}) {
                if (column < 0) {
                    continue;
                }
                // Deltas, which no painter takes, bring the cursor near the column, and runs of
                // one pixel the rest of the way, so that the painter is at work when the probe
                // comes. A delta up after the probe carries the column it reached into the next
                // row; an end of line leaves the row where the probe left it. Bytes after the end of bitmap, which nothing reads as codes, leave every
                // painter its load margin at the probe.
                const int32_t approach = std::min(column, filler);
                Bytes toColumn = deltasTo(column - approach);
                for (int32_t i = 0; i < approach; ++i) {
                    toColumn = toColumn + Bytes{0x01, 0x05};
                }
                // At the last column, the scratch row began one column past the edge, after a
                // run of two from the column before it, so the probe stores furthest past its start.
                if (column == bound - 1) {
                    const uint8_t rest = static_cast<uint8_t>(painter.storeMargin - 2);
                    toColumn = deltasTo(edge - 1) + Bytes{0x02, 0x05, rest, 0x06};
                }
                for (const Bytes& next : {Bytes{0x00, 0x02, 0x03, 0x01}, endOfLine}) {
                    cases.push_back({std::string(probe.name) + " at column " + std::to_string(column) + " of " +
                                         std::to_string(width) + (next == endOfLine ? ", then an end of line" : ""),
                                     toColumn + probe.codes + next + Bytes{0x02, 0x09} + endOfBitmap + Bytes(512, 0x3C),
                                     width, 2, {fileBufferBytes, 1000}});
                }
            }
        }
    }
    return cases;
}

void expectDecodesAsTheCodes(const MarginCase& c, bool nibbles, RlePainterKind painter) {
    for (const uint32_t capacity : c.capacities) {
        SCOPED_TRACE(c.name + ", file buffer of " + std::to_string(capacity) + " bytes");
        const RleRows decoded = decodeRleRows(c.stream, nibbles, c.width, c.height, capacity, painter);
        const int32_t lineBytes = rleLineBytes(c.width);
        ReferenceDecoder reference(c.stream.data(), c.stream.size(), StreamShape{nibbles, false, c.width, c.height},
                                   std::min(lineBytes, 32767));
        EXPECT_TRUE(decoded.guardsIntact);
        for (int32_t fileRow = 0; fileRow < c.height; ++fileRow) {
            const std::vector<uint8_t> expected = reference.row(fileRow, lineBytes);
            EXPECT_TRUE(decoded.rows[static_cast<size_t>(fileRow)] == expected) << "file row " << fileRow;
        }
        EXPECT_EQ(decoded.result, reference.failed() ? errRead : errNone);
    }
}

TEST(RlePainterMarginTest, EveryPainterAtItsLoadAndStoreMarginsPaintsWhatTheCodesSay) {
    for (const bool nibbles : {false, true}) {
        for (const NamedPainter& named : namedRlePainters) {
            const RlePainter* const painter = rlePainter(named.kind, nibbles);
            if (painter == nullptr) {
                continue;  // none of that kind for the depth, or not on this processor
            }
            SCOPED_TRACE(std::string(nibbles ? "RLE4, " : "RLE8, ") + named.name);
            for (const MarginCase& c : casesAtTheMargins(*painter, nibbles)) {
                expectDecodesAsTheCodes(c, nibbles, named.kind);
            }
        }
    }
}

// The painters this processor runs: a test of the painters that named none would pass by
// leaving every code to the decoder.
TEST(RlePainterMarginTest, ThePaintersOfTheProcessorAreThere) {
    EXPECT_NE(rlePainter(rlePaintWords, false), nullptr);
    EXPECT_NE(rlePainter(rlePaintWords, true), nullptr);
#if defined(__x86_64__)
    EXPECT_NE(rlePainter(rlePaintShortCodes, false), nullptr);
    EXPECT_NE(rlePainter(rlePaintAnyCodes, true), nullptr);
#endif
#if defined(__SSE2__) || defined(__i386__)
    if (avxRuns()) {
        EXPECT_NE(rlePainter(rlePaintRunGroups, false), nullptr);
        EXPECT_NE(rlePainter(rlePaintRunGroups, true), nullptr);
        EXPECT_NE(rlePainter(rlePaintWideAnyCodes, false), nullptr);
    }
#endif
}

}  // namespace
