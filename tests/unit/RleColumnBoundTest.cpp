// The RLE decoders at their column bound. The widest rows (32765 to 32767 pixels) have stripe
// rows of 32768 bytes, one more than the 16-bit cursor can name: codes that reach column 32768
// stop at 32767, so the last fill byte is never painted and a carried column never wraps to a
// place before the row. Each row is decoded between guard bytes, with every painter named in
// turn and the file buffer off and on, so that the codes reach the bound through the painters'
// margins as well as one by one.
#include <gtest/gtest.h>

#include <map>

#include "RleRowDecoding.h"
#include "base/ResultCodes.h"

namespace {

const int32_t widest = 32767;

// The codes that bring the cursor from column 0 to `column` along the row: deltas of 255 and
// one of what remains.
Bytes deltasTo(int32_t column) {
    Bytes codes;
    for (; column > 0; column -= 255) {
        codes.insert(codes.end(), {0x00, 0x02, static_cast<uint8_t>(column < 255 ? column : 255), 0x00});
    }
    return codes;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct BoundCase {
    const char* name;
    bool rle4;
    Bytes stream;
    std::vector<std::map<int32_t, uint8_t>> fileRows;  // the non-zero bytes of each stripe row
};

void expectRowsWithinTheirGuards(const BoundCase& c) {
    const int32_t height = static_cast<int32_t>(c.fileRows.size());
    for (const NamedPainter& painter : namedRlePainters) {
        for (const uint32_t capacity : {0u, 7u, 300u, fileBufferBytes}) {
            SCOPED_TRACE(std::string(painter.name) + ", file buffer of " + std::to_string(capacity) + " bytes");
            const RleRows decoded = decodeRleRows(c.stream, c.rle4, widest, height, capacity, painter.kind);
            EXPECT_TRUE(decoded.guardsIntact);
            EXPECT_EQ(decoded.result, errNone);
            for (int32_t fileRow = 0; fileRow < height; ++fileRow) {
                Bytes expected(static_cast<size_t>(rleLineBytes(widest)), 0);
                for (const auto& pixel : c.fileRows[static_cast<size_t>(fileRow)]) {
                    expected[static_cast<size_t>(pixel.first)] = pixel.second;
                }
                EXPECT_TRUE(decoded.rows[static_cast<size_t>(fileRow)] == expected) << "file row " << fileRow;
            }
        }
    }
}

TEST(RleColumnBoundTest, CodesReachingColumn32768StopAtTheBound) {
    const Bytes endOfLine = {0x00, 0x00};
    const Bytes endOfBitmap = {0x00, 0x01};
    const BoundCase cases[] = {
        {"RLE8 run over the last column", false, deltasTo(32766) + Bytes{0x02, 0x07} + endOfLine + Bytes{0x01, 0x08} +
                                                     endOfBitmap,
         {{{32766, 7}}, {{0, 8}}}},
        {"RLE8 absolute run over the last column", false,
         deltasTo(32765) + Bytes{0x00, 0x03, 0x01, 0x02, 0x03, 0x00} + endOfLine + Bytes{0x01, 0x08} + endOfBitmap,
         {{{32765, 1}, {32766, 2}}, {{0, 8}}}},
        {"RLE8 delta to column 32768 and a row up: the carried column stays at the bound", false,
         deltasTo(32766) + Bytes{0x00, 0x02, 0x02, 0x01, 0x01, 0x08} + endOfLine + Bytes{0x01, 0x09} + endOfBitmap,
         {{}, {}, {{0, 9}}}},
        {"RLE8 delta along the row to column 32768, then a run and a delta up", false,
         deltasTo(32766) + Bytes{0x00, 0x02, 0x02, 0x00, 0x02, 0x05, 0x00, 0x02, 0x00, 0x01, 0x03, 0x06} + endOfBitmap,
         {{}, {}}},
        {"RLE4 run over the last column", true,
         deltasTo(32766) + Bytes{0x04, 0x12} + endOfLine + Bytes{0x02, 0x34} + endOfBitmap,
         {{{32766, 1}}, {{0, 3}, {1, 4}}}},
        {"RLE4 absolute run over the last column", true,
         deltasTo(32765) + Bytes{0x00, 0x04, 0x12, 0x34} + endOfLine + Bytes{0x01, 0x50} + endOfBitmap,
         {{{32765, 1}, {32766, 2}}, {{0, 5}}}},
        {"RLE4 delta to column 32768 and a row up", true,
         deltasTo(32767) + Bytes{0x00, 0x02, 0x01, 0x01, 0x02, 0x77} + endOfBitmap, {{}, {}}},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectRowsWithinTheirGuards(c);
    }
}

}  // namespace
