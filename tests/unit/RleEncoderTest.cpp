// The run-length encoders, byte for byte: the worked example in RLE8 and RLE4 and the cases
// that decide between runs, literals and moves. Every case runs in counting mode and in
// writing mode, which must give the same counts, leave the same stream state, and write only
// in writing mode.
#include <gtest/gtest.h>

#include <random>

#include "TempFile.h"
#include "TestHost.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"
#include "write/RleEncoders.h"

namespace {

typedef std::vector<uint8_t> Row;

struct RleCase {
    const char* name;
    bool rle4;
    uint32_t width;
    std::vector<Row> rows;   // file order, bottom row first
    std::vector<Bytes> codes;  // expected codes of each row
};

Row sequence(int first, int last) {
    Row row;
    for (int value = first; value <= last; ++value) {
        row.push_back(static_cast<uint8_t>(value));
    }
    return row;
}

Row joined(std::initializer_list<Row> parts) {
    Row row;
    for (const Row& part : parts) {
        row.insert(row.end(), part.begin(), part.end());
    }
    return row;
}

Bytes absoluteRun(const Row& pixels) {
    Bytes codes = {0x00, static_cast<uint8_t>(pixels.size())};
    codes.insert(codes.end(), pixels.begin(), pixels.end());
    if (pixels.size() % 2 != 0) {
        codes.push_back(0x00);
    }
    return codes;
}

Bytes concatenated(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

const Row workedRows[] = {
    {0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 0},
    Row(12, 0),
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 6},
    {1, 2, 3, 3, 3, 3, 3, 4, 5, 6, 0, 0},
};

const std::vector<RleCase> cases = {
    {"worked example, RLE8", false, 12, {workedRows[0], workedRows[1], workedRows[2], workedRows[3]},
     {{0x00, 0x02, 0x06, 0x00, 0x05, 0x07},
      {},
      {0x00, 0x00, 0x00, 0x02, 0x0A, 0x01, 0x01, 0x05, 0x01, 0x06},
      {0x00, 0x00, 0x01, 0x01, 0x01, 0x02, 0x05, 0x03, 0x00, 0x03, 0x04, 0x05, 0x06, 0x00}}},
    {"worked example, RLE4", true, 12, {workedRows[0], workedRows[1], workedRows[2], workedRows[3]},
     {{0x00, 0x02, 0x06, 0x00, 0x00, 0x06, 0x77, 0x77, 0x70, 0x00},
      {},
      {0x00, 0x00, 0x00, 0x02, 0x0A, 0x01, 0x02, 0x56},
      {0x00, 0x00, 0x00, 0x0A, 0x12, 0x33, 0x33, 0x34, 0x56, 0x00}}},
    {"an absolute run of five and its pad", false, 5, {{1, 2, 3, 4, 5}}, {{0x00, 0x05, 1, 2, 3, 4, 5, 0x00}}},
    {"an empty row between two is crossed by two ends of line", false, 8,
     {{0, 0, 0, 0, 0, 9, 9, 9}, Row(8, 0), Row(8, 1)},
     {{0x00, 0x02, 0x05, 0x00, 0x03, 0x09}, {}, {0x00, 0x00, 0x00, 0x00, 0x08, 0x01}}},
    {"one delta moves three columns and one row", false, 6, {{3, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 4, 0}},
     {{0x01, 0x03}, {0x00, 0x02, 0x03, 0x01, 0x01, 0x04}}},
    {"a delta of one column is used because it also moves a row", false, 6, {{3, 0, 0, 0, 0, 0}, {0, 0, 4, 0, 0, 0}},
     {{0x01, 0x03}, {0x00, 0x02, 0x01, 0x01, 0x01, 0x04}}},
    {"a row starting where the stream stands, one row back, codes its zeros", false, 10,
     {{1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 9, 0, 0, 0, 0}},
     {{0x05, 0x01}, {0x00, 0x00, 0x05, 0x00, 0x01, 0x09}}},
    {"four equal pixels at the end of the window stay in the stretch", false, 8, {{1, 2, 3, 4, 5, 5, 5, 5}},
     {absoluteRun({1, 2, 3, 4, 5, 5, 5, 5})}},
    {"four equal pixels before the last one break the stretch", false, 9, {{1, 2, 3, 4, 5, 5, 5, 5, 6}},
     {concatenated({absoluteRun({1, 2, 3, 4}), {0x04, 0x05, 0x01, 0x06}})}},
    {"three equal pixels stay literal", false, 7, {{1, 2, 2, 2, 3, 4, 5}}, {absoluteRun({1, 2, 2, 2, 3, 4, 5})}},
    {"an unequal group of three is one absolute run", false, 3, {{1, 1, 2}}, {{0x00, 0x03, 0x01, 0x01, 0x02, 0x00}}},
    {"three equal pixels at the end are one run", false, 3, {{2, 2, 2}}, {{0x03, 0x02}}},
    {"two pixels: a run of two, or two runs of one", false, 4, {{7, 7, 0, 0}, {7, 8, 0, 0}},
     {{0x02, 0x07}, {0x00, 0x00, 0x01, 0x07, 0x01, 0x08}}},
    {"fewer than four leading zeros are coded", false, 4, {{0, 0, 0, 5}}, {{0x00, 0x04, 0x00, 0x00, 0x00, 0x05}}},
    {"a run longer than 255 pixels", false, 300, {Row(300, 1)}, {{0xFF, 0x01, 0x2D, 0x01}}},
    {"a literal longer than 255 pixels", false, 261, {joined({sequence(1, 255), sequence(1, 6)})},
     {concatenated({absoluteRun(sequence(1, 255)), absoluteRun(sequence(1, 6))})}},
    {"a group of four found at the far end of the window", false, 254 + 5, {joined({sequence(1, 254), {7, 7, 7, 7, 9}})},
     {concatenated({absoluteRun(sequence(1, 254)), {0x04, 0x07, 0x01, 0x09}})}},
    {"300 rows straight up", false, 2,
     [] {
         std::vector<Row> rows(301, Row(2, 0));
         rows[0] = {1, 0};
         rows[300] = {0, 5};
         return rows;
     }(),
     [] {
         std::vector<Bytes> codes(301);
         codes[0] = {0x01, 0x01};
         codes[300] = {0x00, 0x02, 0x00, 0xFF, 0x00, 0x02, 0x00, 0x2D, 0x01, 0x05};
         return codes;
     }()},
    {"a move of more than 255 columns", false, 600, {joined({Row(550, 0), {1}, Row(49, 0)})},
     {{0x00, 0x02, 0xFF, 0x00, 0x00, 0x02, 0xFF, 0x00, 0x00, 0x02, 0x28, 0x00, 0x01, 0x01}}},
    {"a delta takes as much of both moves as it can", false, 300,
     {joined({{1}, Row(299, 0)}), Row(300, 0), Row(300, 0), joined({Row(280, 0), {2}, Row(19, 0)})},
     {{0x01, 0x01}, {}, {}, {0x00, 0x02, 0xFF, 0x03, 0x00, 0x02, 0x18, 0x00, 0x01, 0x02}}},
    {"an image of zeros produces nothing", false, 5, {Row(5, 0), Row(5, 0)}, {{}, {}}},
    {"RLE4, five pixels evened past the last column", true, 5, {{1, 2, 3, 4, 5}},
     {{0x00, 0x06, 0x12, 0x34, 0x50, 0x00}}},
    {"RLE4, the last pair is a pixel and the added zero", true, 5, {Row(5, 0), {0, 0, 0, 0, 4}},
     {{}, {0x00, 0x02, 0x04, 0x01, 0x02, 0x40}}},
    {"RLE4, a run of equal pairs, then a literal", true, 15, {{1, 2, 1, 2, 1, 2, 1, 2, 0, 0, 0, 0, 0, 0, 7}},
     {{0x08, 0x12, 0x00, 0x08, 0x00, 0x00, 0x00, 0x70}}},
    {"RLE4 codes the low four bits", true, 1, {{17}}, {{0x02, 0x10}}},
    {"RLE4, a run longer than 254 pixels", true, 300, {Row(300, 5)}, {{0xFE, 0x55, 0x2E, 0x55}}},
    {"RLE4, a literal longer than 127 pairs", true, 262,
     {[] {
         Row row;
         for (int i = 0; i < 131; ++i) {
             row.push_back(static_cast<uint8_t>(i % 15 + 1));
             row.push_back(static_cast<uint8_t>((i + 7) % 13 + 1));
         }
         return row;
     }()},
     {[] {
         Bytes pairs;
         for (int i = 0; i < 131; ++i) {
             pairs.push_back(static_cast<uint8_t>((i % 15 + 1) << 4 | ((i + 7) % 13 + 1)));
         }
         Bytes codes = {0x00, 0xFE};
         codes.insert(codes.end(), pairs.begin(), pairs.begin() + 127);
         codes.push_back(0x00);
         const Bytes rest = {0x00, 0x08, pairs[127], pairs[128], pairs[129], pairs[130]};
         codes.insert(codes.end(), rest.begin(), rest.end());
         return codes;
     }()}},
};

struct StreamState {
    int32_t rleY;
    int32_t rleX;
    int32_t rleEndX;
    bool operator==(const StreamState& other) const {
        return rleY == other.rleY && rleX == other.rleX && rleEndX == other.rleEndX;
    }
};

// Runs the rows through one encoder as the write phases do: fileRow counts the rows, rleX is
// cleared after each. Returns each row's count and the state after it.
std::vector<std::pair<uint16_t, StreamState>> encodeRows(const RleCase& c, ModuleGlobals* globals, bool write) {
    std::vector<std::pair<uint16_t, StreamState>> results;
    for (size_t i = 0; i < c.rows.size(); ++i) {
        // A row of exactly the width: reading past it is caught by the sanitizer.
        Row row = c.rows[i];
        globals->fileRow = static_cast<int16_t>(i);
        const uint16_t count = c.rle4 ? encodeRle4Row(globals, row.data(), c.width, write)
                                      : encodeRle8Row(globals, row.data(), c.width, write);
        results.push_back({count, StreamState{globals->rleY, globals->rleX, globals->rleEndX}});
        globals->rleX = 0;
    }
    return results;
}

TEST(RleEncoderTest, CodesOfEachRowInBothModes) {
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.rows.size(), c.codes.size());
        TestHost host(ENTRYPOINT1);
        TempFile file;
        ASSERT_TRUE(host.openForWriting(file.path()));
        ModuleGlobals counting = {};
        counting.params = &host.block();
        ModuleGlobals writing = counting;

        const auto counted = encodeRows(c, &counting, false);
        EXPECT_TRUE(file.read().empty()) << "counting mode wrote";
        const auto written = encodeRows(c, &writing, true);
        host.closeFile();
        EXPECT_EQ(writing.result, errNone);

        Bytes expected;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            SCOPED_TRACE("file row " + std::to_string(i));
            EXPECT_EQ(written[i].first, c.codes[i].size());
            EXPECT_EQ(counted[i].first, written[i].first);
            EXPECT_TRUE(counted[i].second == written[i].second);
            expected.insert(expected.end(), c.codes[i].begin(), c.codes[i].end());
        }
        EXPECT_EQ(file.read(), expected);
    }
}

TEST(RleEncoderTest, TheStreamStandsAfterTheLastCodedPixel) {
    // RLE8 stops after the last non-zero pixel, RLE4 after the pair that holds it; an empty row
    // leaves the state alone.
    TestHost host(ENTRYPOINT1);
    ModuleGlobals globals = {};
    globals.params = &host.block();
    Row row = {0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 0};
    encodeRle8Row(&globals, row.data(), 12, false);
    EXPECT_TRUE((StreamState{globals.rleY, globals.rleX, globals.rleEndX} == StreamState{0, 11, 11}));
    globals.fileRow = 1;
    globals.rleX = 0;
    Row empty(12, 0);
    EXPECT_EQ(encodeRle8Row(&globals, empty.data(), 12, false), 0);
    EXPECT_TRUE((StreamState{globals.rleY, globals.rleX, globals.rleEndX} == StreamState{0, 0, 11}));

    ModuleGlobals rle4 = {};
    rle4.params = &host.block();
    Row odd = {0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 0, 0};
    encodeRle4Row(&rle4, odd.data(), 13, false);
    EXPECT_TRUE((StreamState{rle4.rleY, rle4.rleX, rle4.rleEndX} == StreamState{0, 12, 12}));
}

TEST(RleEncoderTest, TheCostliestRowOfTheWidestImageFitsItsCount) {
    // Three unequal units and four equal ones, over and over: 8 bytes of codes for 7 units.
    for (bool rle4 : {false, true}) {
        SCOPED_TRACE(rle4 ? "RLE4" : "RLE8");
        const uint32_t width = 32767;
        Row row(width);
        const uint8_t group[7] = {1, 2, 3, 4, 4, 4, 4};
        for (uint32_t x = 0; x < width; ++x) {
            row[x] = rle4 ? group[(x / 2) % 7] : group[x % 7];
        }
        TestHost host(ENTRYPOINT1);
        TempFile file;
        ASSERT_TRUE(host.openForWriting(file.path()));
        ModuleGlobals globals = {};
        globals.params = &host.block();
        const uint16_t count = rle4 ? encodeRle4Row(&globals, row.data(), width, true)
                                    : encodeRle8Row(&globals, row.data(), width, true);
        host.closeFile();
        EXPECT_EQ(count, file.read().size());
        EXPECT_GT(count, 8 * (rle4 ? width / 2 : width) / 7);
    }
}

// The coding rules written out case by case, as a second opinion on random rows: the stream
// state, the moves to a row, and the cases of a run, a literal and the window.
struct ReferenceCoder {
    bool rle4 = false;
    int y = 0;     // row of the stream
    int endX = 0;  // column of the stream on that row
    Bytes out;

    void code(int a, int b) {
        out.push_back(static_cast<uint8_t>(a));
        out.push_back(static_cast<uint8_t>(b));
    }
    void row(Row pixels, int fileRow) {
        const int width = static_cast<int>(pixels.size());
        int n = 0;
        while (n < width && pixels[n] == 0) {
            ++n;
        }
        if (n == width) {
            return;
        }
        int e = width;
        while (pixels[e - 1] == 0) {
            --e;
        }
        if (endX > n) {
            code(0, 0);
            ++y;
            endX = 0;
        }
        while (y + 1 < fileRow || n - endX >= 4 || (y < fileRow && endX < n)) {
            const int dx = std::min(n - endX, 255);
            const int dy = std::min(fileRow - y, 255);
            code(0, 2);
            code(dx, dy);
            y += dy;
            endX += dx;
        }
        if (y < fileRow) {
            code(0, 0);
            endX = 0;
        }
        y = fileRow;
        const int s = endX;
        Row units;
        if (rle4) {
            if ((e - s) % 2 != 0) {
                ++e;
            }
            pixels.push_back(0);
            for (int j = s; j < e; j += 2) {
                units.push_back(static_cast<uint8_t>((pixels[j] & 15) << 4 | (pixels[j + 1] & 15)));
            }
        } else {
            units.assign(pixels.begin() + s, pixels.begin() + e);
        }
        runs(units);
        endX = e;
    }
    void runs(const Row& p) {
        const int k1 = rle4 ? 2 : 1;  // pixels per unit
        const int cap = rle4 ? 127 : 255;
        const int count = static_cast<int>(p.size());
        int x = 0;
        while (x < count) {
            const uint8_t c = p[x];
            const int r = std::min(count - x, cap);
            if (r == 1) {
                code(k1, c);
                x += 1;
            } else if (r == 2) {
                if (p[x + 1] == c) {
                    code(2 * k1, c);
                } else {
                    code(k1, c);
                    code(k1, p[x + 1]);
                }
                x += 2;
            } else if (r == 3) {
                if (p[x + 1] == c && p[x + 2] == c) {
                    code(3 * k1, c);
                } else {
                    absolute(p, x, 3);
                }
                x += 3;
            } else if (p[x + 1] == c && p[x + 2] == c && p[x + 3] == c) {
                int k = 4;
                while (k < r && p[x + k] == c) {
                    ++k;
                }
                code(k * k1, c);
                x += k;
            } else {
                const int w = std::min(count - x, cap + 4);
                int k = 1;
                bool found = false;
                for (; k < w - 4; ++k) {
                    if (p[x + k] == p[x + k + 1] && p[x + k] == p[x + k + 2] && p[x + k] == p[x + k + 3]) {
                        found = true;
                        break;
                    }
                }
                k = std::min(found ? k : w, cap);
                if (k == 1) {
                    code(k1, c);
                } else if (k == 2) {
                    code(k1, c);
                    code(k1, p[x + 1]);
                } else {
                    absolute(p, x, k);
                }
                x += k;
            }
        }
    }
    void absolute(const Row& p, int x, int k) {
        code(0, k * (rle4 ? 2 : 1));
        out.insert(out.end(), p.begin() + x, p.begin() + x + k);
        if (k % 2 != 0) {
            out.push_back(0);
        }
    }
};

// Codes the rows (file order) with the module's encoder in writing mode and with the
// reference, and requires the same count for every row and the same file; and counts them in
// counting mode, which must give the same count and stream state as writing after every row.
void expectCodedAsReference(const std::vector<Row>& rows, uint32_t width, bool rle4) {
    ReferenceCoder reference;
    reference.rle4 = rle4;
    TestHost host(ENTRYPOINT1);
    TempFile file;
    ASSERT_TRUE(host.openForWriting(file.path()));
    ModuleGlobals globals = {};
    globals.params = &host.block();
    ModuleGlobals counting = globals;
    for (size_t y = 0; y < rows.size(); ++y) {
        Row row = rows[y];
        Row counted = rows[y];
        const size_t before = reference.out.size();
        reference.row(row, static_cast<int>(y));
        globals.fileRow = static_cast<int16_t>(y);
        counting.fileRow = globals.fileRow;
        const uint16_t count = rle4 ? encodeRle4Row(&globals, row.data(), width, true)
                                    : encodeRle8Row(&globals, row.data(), width, true);
        const uint16_t countOnly = rle4 ? encodeRle4Row(&counting, counted.data(), width, false)
                                        : encodeRle8Row(&counting, counted.data(), width, false);
        EXPECT_EQ(count, reference.out.size() - before) << "file row " << y;
        EXPECT_EQ(countOnly, count) << "file row " << y;
        EXPECT_TRUE((StreamState{counting.rleY, counting.rleX, counting.rleEndX} ==
                     StreamState{globals.rleY, globals.rleX, globals.rleEndX}))
            << "file row " << y;
        globals.rleX = 0;
        counting.rleX = 0;
    }
    host.closeFile();
    EXPECT_EQ(globals.result, errNone);
    EXPECT_EQ(file.read(), reference.out);
}

TEST(RleEncoderTest, AgreesWithTheCaseTableOnRandomRows) {
    std::mt19937 random(20240611);
    for (int image = 0; image < 200; ++image) {
        const bool rle4 = image % 2 == 1;
        const uint32_t width = 1 + random() % (image % 5 == 0 ? 700 : 40);
        const int rows = 1 + static_cast<int>(random() % 12);
        SCOPED_TRACE(std::to_string(image) + ": " + std::to_string(width) + " x " + std::to_string(rows));
        // Few values and long stretches of one, so that runs, literals and empty rows all come.
        const uint8_t values = static_cast<uint8_t>(2 + random() % (rle4 ? 15 : 6));
        std::vector<Row> imageRows;
        for (int y = 0; y < rows; ++y) {
            Row row(width, 0);
            const bool empty = random() % 4 == 0;
            for (uint32_t x = 0; x < width && !empty;) {
                const uint32_t length = 1 + random() % (random() % 3 == 0 ? 9 : 3);
                const uint8_t value = random() % 3 == 0 ? 0 : static_cast<uint8_t>(random() % values);
                for (uint32_t k = 0; k < length && x < width; ++k, ++x) {
                    row[x] = value;
                }
            }
            imageRows.push_back(row);
        }
        expectCodedAsReference(imageRows, width, rle4);
    }
}

// Long rows of runs and literal stretches of every length from 1 to 300 units, in any order,
// with pixel values over the whole byte: runs and stretches end at every place relative to the
// 64 units the counting pass decides from at once, and across them.
TEST(RleEncoderTest, AgreesWithTheCaseTableOnLongRowsOfMixedRuns) {
    std::mt19937 random(65537);
    for (int image = 0; image < 60; ++image) {
        const bool rle4 = image % 2 == 1;
        const uint32_t width = 130 + random() % 3000;
        SCOPED_TRACE(std::to_string(image) + ": width " + std::to_string(width));
        std::vector<Row> imageRows;
        for (int y = 0; y < 4; ++y) {
            Row row;
            while (row.size() < width) {
                // Mostly short pieces, as in a photograph, now and then one past the mask.
                const uint32_t length = 1 + random() % (random() % 4 == 0 ? 300 : 12);
                const int unitPixels = rle4 ? 2 : 1;
                if (random() % 2 == 0) {
                    const uint8_t value = static_cast<uint8_t>(random());
                    row.insert(row.end(), length * unitPixels, value);
                } else {
                    for (uint32_t i = 0; i < length; ++i) {
                        // The low four bits differ from the unit before, so no four equal come.
                        const uint32_t step = 1 + random() % 15 + 16 * (random() % 16);
                        const uint8_t value = static_cast<uint8_t>((row.empty() ? 0 : row.back()) + step);
                        row.insert(row.end(), unitPixels, value);
                    }
                }
            }
            row.resize(width);
            imageRows.push_back(row);
        }
        expectCodedAsReference(imageRows, width, rle4);
    }
}

// Rows of runs and gaps (stretches with no four equal units, but pairs and threes of equal
// ones) whose lengths lie around what decides their codes: 1 to 6 units, the 32 and 64 units
// of the counting pass's masks, and one, two and three times the longest run; rows of every
// width near a mask's reach, so that pieces and row ends fall everywhere against the masks.
TEST(RleEncoderTest, AgreesWithTheCaseTableOnPiecesAroundTheirLimits) {
    std::mt19937 random(4099);
    for (int image = 0; image < 400; ++image) {
        const bool rle4 = image % 2 == 1;
        const int unitPixels = rle4 ? 2 : 1;
        const int longest = rle4 ? 127 : 255;
        const int limits[] = {1, 4, 32, 64, longest, 2 * longest, 3 * longest};
        const uint32_t width = image < 100 ? static_cast<uint32_t>(unitPixels * (60 + image % 80))
                                           : 1 + random() % 2400;
        SCOPED_TRACE(std::to_string(image) + ": width " + std::to_string(width));
        std::vector<Row> imageRows;
        for (int y = 0; y < 3; ++y) {
            Row units;
            uint8_t last = 0;
            while (units.size() * unitPixels < width) {
                const int length = std::max(1, limits[random() % 7] + static_cast<int>(random() % 9) - 4);
                if (random() % 2 == 0) {
                    const uint8_t value = static_cast<uint8_t>(last + 1 + random() % 200);
                    units.insert(units.end(), length, value);
                    last = value;
                } else {
                    // Pieces of one to three equal units, each unlike the one before.
                    for (int i = 0; i < length;) {
                        const uint8_t value = static_cast<uint8_t>(last + 1 + random() % 200);
                        for (int same = 1 + static_cast<int>(random() % 3); same > 0 && i < length; --same, ++i) {
                            units.push_back(value);
                        }
                        last = value;
                    }
                }
            }
            Row row;
            for (const uint8_t unit : units) {
                // RLE4 pairs of the unit's high and low four bits, which the encoder packs back.
                if (rle4) {
                    row.push_back(unit >> 4);
                    row.push_back(unit & 0x0F);
                } else {
                    row.push_back(unit);
                }
            }
            row.resize(width);
            imageRows.push_back(row);
        }
        expectCodedAsReference(imageRows, width, rle4);
    }
}

// Rows that end in the last column at the narrowest and the widest widths: an RLE4 stretch
// evened past the last column of a 32767-pixel row puts the stream at column 32768, and the
// next row must still begin with its end of line. Between them an empty row, a row that ends
// one column short, and a row of noise.
TEST(RleEncoderTest, RowsEndingInTheLastColumnAtTheEdgeWidths) {
    std::mt19937 random(32767);
    for (const bool rle4 : {false, true}) {
        for (const uint32_t width : {1u, 2u, 3u, 4u, 5u, 32762u, 32763u, 32764u, 32765u, 32766u, 32767u}) {
            SCOPED_TRACE((rle4 ? "RLE4 width " : "RLE8 width ") + std::to_string(width));
            Row last(width, 0);
            last[width - 1] = 5;
            Row firstAndLast = last;
            firstAndLast[0] = 3;
            Row shortOfLast(width, 0);
            shortOfLast[width > 1 ? width - 2 : 0] = 6;
            Row noise(width);
            for (uint8_t& pixel : noise) {
                pixel = static_cast<uint8_t>(random() % 3);
            }
            noise[width - 1] = 9;
            expectCodedAsReference({last, Row(width, 0), firstAndLast, last, shortOfLast, noise, last}, width, rle4);
        }
    }
}

// Long literal stretches that end in a group of equal units at every place around the end of
// the window and of the row, and runs of every length around the window: the scans that look
// at several units at once must stop exactly where the rules do.
TEST(RleEncoderTest, AgreesWithTheCaseTableAroundTheWindowAndRowEnds) {
    for (const bool rle4 : {false, true}) {
        const int unitPixels = rle4 ? 2 : 1;
        const int window = (rle4 ? 127 : 255) + 4;
        for (int literal = window - 12; literal <= window + 2; ++literal) {
            for (int group = 0; group <= 6; ++group) {
                for (int after = 0; after <= 10; ++after) {
                    SCOPED_TRACE((rle4 ? "RLE4 literal " : "RLE8 literal ") + std::to_string(literal) + ", group " +
                                 std::to_string(group) + ", then " + std::to_string(after));
                    // Units 1, 2, 3, 1, 2, 3, ... (never four equal), `group` units of 9,
                    // then `after` more of the sequence.
                    Row row;
                    auto put = [&](int value) {
                        for (int p = 0; p < unitPixels; ++p) {
                            row.push_back(static_cast<uint8_t>(value));
                        }
                    };
                    for (int i = 0; i < literal; ++i) {
                        put(1 + i % 3);
                    }
                    for (int i = 0; i < group; ++i) {
                        put(9);
                    }
                    for (int i = 0; i < after; ++i) {
                        put(1 + i % 3);
                    }
                    expectCodedAsReference({row}, static_cast<uint32_t>(row.size()), rle4);
                }
            }
        }
        for (int run = 1; run <= window + 20; ++run) {
            SCOPED_TRACE((rle4 ? "RLE4 run " : "RLE8 run ") + std::to_string(run));
            Row row(static_cast<size_t>(run * unitPixels), 5);
            row.push_back(6);
            expectCodedAsReference({row}, static_cast<uint32_t>(row.size()), rle4);
        }
    }
}

}  // namespace
