// RLE8 and RLE4 code streams read through the loaded module: the worked streams, the pads
// after absolute runs, end of bitmap and deltas, codes that reach past the row or the image
// (their pixels dropped, the codes still read in order), and a stream that ends early.
#include <gtest/gtest.h>

#include <sstream>

#include "BmpFiles.h"
#include "LoadedModule.h"
#include "ReadSupport.h"
#include "base/ResultCodes.h"

namespace {

typedef std::vector<uint32_t> Row;

Bytes hex(const std::string& text) {
    std::istringstream in(text);
    Bytes out;
    std::string byte;
    while (in >> byte) {
        out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    }
    return out;
}

Bytes repeated(const std::string& text, int times) {
    Bytes out;
    const Bytes once = hex(text);
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), once.begin(), once.end());
    }
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A file of the stream and nothing after it, so that reading past its last code fails. The
// palette has every entry of the depth, distinct, and 16 is counted for RLE4.
Bytes streamFile(int depth, int width, int height, const Bytes& stream) {
    BmpFields fields;
    fields.width = width;
    fields.height = height;
    fields.bitCount = static_cast<uint16_t>(depth);
    fields.compression = depth == 8 ? 1 : 2;
    fields.clrUsed = depth == 4 ? 16 : 0;
    std::vector<Rgb> palette;
    for (int i = 0; i < (1 << depth); ++i) {
        palette.push_back(Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7});
    }
    return makeBmp(fields, palette, stream);
}

// Pixel indices of file rows given bottom row first, as a host holds them (top row first).
std::vector<uint32_t> topFirst(const std::vector<Row>& fileRows) {
    std::vector<uint32_t> out;
    for (auto row = fileRows.rbegin(); row != fileRows.rend(); ++row) {
        out.insert(out.end(), row->begin(), row->end());
    }
    return out;
}

struct StreamCase {
    const char* name;
    int depth;
    int width;
    Bytes stream;
    std::vector<Row> fileRows;  // bottom row first
};

void expectStreamsDecode(const std::vector<StreamCase>& cases) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int height = static_cast<int>(c.fileRows.size());
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = readBytes(host, streamFile(c.depth, c.width, height, c.stream));
        ASSERT_EQ(outcome.result, errNone);
        EXPECT_EQ(hostIndices(outcome.image), topFirst(c.fileRows));
        expectReadLeftClean(host, height, height);
    }
}

TEST(RleStreamTest, WorkedStreamsDecodeToTheirRows) {
    std::vector<Row> upThreeHundred(302, Row{0});
    upThreeHundred[300] = Row{6};
    expectStreamsDecode({
        {"RLE8 run, end of line, delta to a later row", 8, 6, hex("03 07 00 00 00 02 02 01 01 05 00 01"),
         {{7, 7, 7, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 5, 0, 0, 0}}},
        {"RLE8 absolute run of 5 and its pad", 8, 5, hex("00 05 01 02 03 04 05 00 00 01"), {{1, 2, 3, 4, 5}}},
        {"RLE8 delta along a row, an empty row, two ends of line", 8, 8,
         hex("00 02 05 00 03 09 00 00 00 00 08 01 00 01"),
         {{0, 0, 0, 0, 0, 9, 9, 9}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}}},
        {"RLE8 one delta of three columns and one row", 8, 6, hex("01 03 00 02 03 01 01 04 00 01"),
         {{3, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 4, 0}}},
        {"RLE8 300 rows up in two deltas", 8, 1, hex("00 02 00 FF 00 02 00 2D 01 06 00 01"), upThreeHundred},
        {"RLE4 runs and absolute runs of 3 and 5", 4, 16, hex("05 12 00 03 12 30 00 05 AB CD E0 00 00 00 00 01"),
         {{1, 2, 1, 2, 1, 1, 2, 3, 10, 11, 12, 13, 14, 0, 0, 0}, Row(16, 0)}},
        {"RLE4 five pixels made even past the last column", 4, 5, hex("00 06 12 34 50 00 00 01"), {{1, 2, 3, 4, 5}}},
        {"end of bitmap mid-row: nothing after it is read", 8, 4, hex("02 05 00 01"), {{5, 5, 0, 0}, {0, 0, 0, 0}}},
        {"delta 00 02 03 00 stays on the row", 8, 6, hex("01 01 00 02 03 00 01 02 00 01"), {{1, 0, 0, 0, 2, 0}}},
        {"delta 00 02 01 02 resumes two rows up at the carried column", 8, 4, hex("01 01 00 02 01 02 01 02 00 01"),
         {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 2, 0}}},
    });
}

// An absolute run is followed by the code 02 77 (RLE8: 02 07): a pad read wrongly puts the
// run's last pixels or the code out of place.
TEST(RleStreamTest, AbsoluteRunsTakeTheirPadBytes) {
    expectStreamsDecode({
        {"RLE4 3: two data bytes, no pad", 4, 5, hex("00 03 12 30 02 77 00 01"), {{1, 2, 3, 7, 7}}},
        {"RLE4 4: two data bytes, no pad", 4, 6, hex("00 04 12 34 02 77 00 01"), {{1, 2, 3, 4, 7, 7}}},
        {"RLE4 5: three data bytes and a pad", 4, 7, hex("00 05 12 34 50 00 02 77 00 01"), {{1, 2, 3, 4, 5, 7, 7}}},
        {"RLE4 6: three data bytes and a pad", 4, 8, hex("00 06 12 34 56 00 02 77 00 01"), {{1, 2, 3, 4, 5, 6, 7, 7}}},
        {"RLE4 7: four data bytes, no pad", 4, 9, hex("00 07 12 34 56 70 02 77 00 01"), {{1, 2, 3, 4, 5, 6, 7, 7, 7}}},
        {"RLE4 8: four data bytes, no pad", 4, 10, hex("00 08 12 34 56 78 02 77 00 01"),
         {{1, 2, 3, 4, 5, 6, 7, 8, 7, 7}}},
        {"RLE4 9: five data bytes and a pad", 4, 11, hex("00 09 12 34 56 78 9A 00 02 77 00 01"),
         {{1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 7}}},
        {"RLE8 3: three data bytes and a pad", 8, 5, hex("00 03 01 02 03 00 02 07 00 01"), {{1, 2, 3, 7, 7}}},
        {"RLE8 4: no pad", 8, 6, hex("00 04 01 02 03 04 02 07 00 01"), {{1, 2, 3, 4, 7, 7}}},
    });
}

// Pixels at or past the stripe row's end are dropped; the codes go on being read in order, so
// the next row finds its own.
TEST(RleStreamTest, CodesPastTheRowDropTheirPixelsAndKeepTheStreamInStep) {
    std::vector<Row> widest(2, Row(32767, 0));
    widest[0][32766] = 7;
    std::vector<Row> widestCarried(2, Row(32767, 0));
    widestCarried[1][32766] = 9;
    expectStreamsDecode({
        {"RLE8 run of 255 in a row of 4", 8, 4, hex("FF 09 00 00 02 05 00 01"), {{9, 9, 9, 9}, {5, 5, 0, 0}}},
        {"RLE8 absolute run past the row, then a run there", 8, 3,
         hex("00 06 01 02 03 04 05 06 01 07 00 00 01 08 00 01"), {{1, 2, 3}, {8, 0, 0}}},
        {"RLE8 delta past the row", 8, 4, hex("00 02 FF 00 01 05 00 00 01 06 00 01"), {{0, 0, 0, 0}, {6, 0, 0, 0}}},
        {"RLE8 column past the row carried up", 8, 4, hex("00 02 FF 01 01 05 00 00 01 06 00 01"),
         {{0, 0, 0, 0}, {0, 0, 0, 0}, {6, 0, 0, 0}}},
        {"RLE4 run of 255 in a row of 3", 4, 3, hex("FF 12 00 00 03 34 00 01"), {{1, 2, 1}, {3, 4, 3}}},
        {"RLE4 odd absolute run past the row", 4, 2, hex("00 07 12 34 56 70 01 F0 00 00 02 9A 00 01"),
         {{1, 2}, {9, 10}}},
        {"delta far past the image: the rest is never read", 8, 2, hex("01 03 00 02 00 FF 01 04 00 01"),
         {{3, 0}, {0, 0}, {0, 0}}},
        {"300 deltas along one row", 8, 2, repeated("00 02 FF 00", 300) + hex("01 05 00 01"), {{0, 0}}},
        {"the widest row: a pixel in its last column", 8, 32767,
         repeated("00 02 FF 00", 128) + hex("00 02 7E 00 02 07 00 00") + repeated("00 02 FF 00", 200) +
             hex("01 08 00 01"),
         widest},
        {"the widest row: its last column carried up", 8, 32767,
         repeated("00 02 FF 00", 128) + hex("00 02 7E 01 01 09 00 01"), widestCarried},
    });
}

// The first read that fails ends the stream: the band goes on with rows of 0 and the call
// reports errRead. Two rows a stripe: the first band arrives whole before the failure.
TEST(RleStreamTest, AStreamThatEndsEarlyStopsWithReadError) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        {"inside a code", hex("02 05 00 00 02 06 00 00 02")},
        {"inside an absolute run", hex("02 05 00 00 02 06 00 00 00 05 01 02")},
        {"inside a delta", hex("02 05 00 00 02 06 00 00 00 02 03")},
        {"before the pad", hex("02 05 00 00 02 06 00 00 00 03 01 02 03")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = readBytes(host, streamFile(8, 30001, 5, c.stream));
        EXPECT_EQ(outcome.result, errRead);
        EXPECT_EQ(outcome.continueCalls, 2);
        // The first band (file rows 0 and 1) arrived; the second ran to its end with rows of 0.
        const size_t rowBytes = static_cast<size_t>(outcome.image.rowBytes());
        EXPECT_EQ(outcome.image.pixels[4 * rowBytes], 5);
        EXPECT_EQ(outcome.image.pixels[3 * rowBytes + 1], 6);
        expectReadLeftClean(host, 5, 4);
    }
}

// A stream cut inside an absolute run or before its pad: the band that meets the end holds
// the pixels whose bytes arrived, 0 for the rest, and only those that fit the row. The host
// copies no band out of a call that fails, so the family is driven by hand and the stripe is
// read after the failing call. Width 8, two rows: one band.
TEST(RleStreamTest, AnAbsoluteRunCutShortKeepsThePixelsThatArrived) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    struct Case {
        const char* name;
        int depth;
        Bytes stream;
        Row fileRow0;  // file row 1 stays 0
    };
    const Case cases[] = {
        {"RLE8 inside the data", 8, hex("02 09 00 06 01 02 03"), {9, 9, 1, 2, 3, 0, 0, 0}},
        {"RLE8 before the pad", 8, hex("02 09 00 05 01 02 03 04 05"), {9, 9, 1, 2, 3, 4, 5, 0}},
        {"RLE8 inside data that reaches past the row", 8, hex("02 09 00 0A 01 02 03 04 05 06 07"),
         {9, 9, 1, 2, 3, 4, 5, 6}},
        {"RLE4 inside the data", 4, hex("02 99 00 07 12 34"), {9, 9, 1, 2, 3, 4, 0, 0}},
        {"RLE4 before the pad", 4, hex("02 99 00 05 12 34 50"), {9, 9, 1, 2, 3, 4, 5, 0}},
        {"RLE4 inside data that reaches past the row", 4, hex("02 99 00 0B 12 34 56 78"), {9, 9, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(entry);
        TempFile temp(".bmp");
        temp.write(streamFile(c.depth, 8, 2, c.stream));
        host.newDocument();
        ASSERT_TRUE(host.openForReading(temp.path()));
        FormatParamBlock& block = host.block();
        ASSERT_EQ(host.call(selectorReadPrepare), errNone);
        block.pixels = nullptr;
        ASSERT_EQ(host.call(selectorReadStart), errNone);
        EXPECT_EQ(host.call(selectorReadContinue), errRead);
        ASSERT_NE(block.pixels, nullptr);
        HostImage image = HostImage::make(block.mode, block.cols, block.rows);
        copyStripeToImage(stripeLayoutOf(block), block.pixels, &image);
        EXPECT_EQ(hostIndices(image), topFirst({c.fileRow0, Row(8, 0)}));
        EXPECT_EQ(host.call(selectorReadFinish), errNone);
        host.closeFile();
        expectReadLeftClean(host, 2, 2);
    }
}

}  // namespace
