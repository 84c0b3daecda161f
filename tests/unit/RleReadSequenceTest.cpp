// RLE reads as a host makes them one after another: documents read in turn through the same
// globals must each come out as they do through a fresh host (the decoder's memory between
// rows, `rleLine` and `rleCarryX`, belongs to one document), and the bands after the end of the
// bitmap make no file call at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BmpFiles.h"
#include "ReadSupport.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"
#include "format/BmpInfo.h"
#include "platform/Win32.h"

namespace {

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes fileOf(int depth, uint32_t compression, int width, int height, const Bytes& pixelData) {
    BmpFields fields;
    fields.width = width;
    fields.height = height;
    fields.bitCount = static_cast<uint16_t>(depth);
    fields.compression = compression;
    fields.clrUsed = depth == 4 ? 16 : 0;
    std::vector<Rgb> palette;
    for (int i = 0; i < (1 << depth); ++i) {
        palette.push_back(Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(3 * i), static_cast<uint8_t>(255 - i)});
    }
    return makeBmp(fields, palette, pixelData);
}

void expectSameRead(const TestHost::ReadOutcome& seen, const TestHost::ReadOutcome& fresh) {
    EXPECT_EQ(seen.result, fresh.result);
    EXPECT_EQ(seen.continueCalls, fresh.continueCalls);
    EXPECT_EQ(seen.image.pixels, fresh.image.pixels);
    EXPECT_EQ(std::memcmp(seen.image.palette, fresh.image.palette, sizeof seen.image.palette), 0);
}

TEST(RleReadSequenceTest, DocumentsReadInTurnThroughTheSameGlobalsReadAsThroughAFreshHost) {
    // Ends with end of bitmap: rleLine stays 32767 after it.
    const Bytes rle8 = fileOf(8, compressRle8, 6, 3, {0x03, 0x07, 0x00, 0x00, 0x02, 0x08, 0x00, 0x02, 0x02, 0x01,
                                                      0x01, 0x05, 0x00, 0x01});
    // A delta five columns along and three rows up from file row 0: cancelled before file row
    // 1, the read leaves a column carried and rleLine at 3.
    const Bytes rle8DeltaPending = fileOf(8, compressRle8, 8, 5, {0x01, 0x03, 0x00, 0x02, 0x05, 0x03, 0x01, 0x04, 0x00, 0x01});
    const Bytes rle4 = fileOf(4, compressRle4, 16, 2, {0x05, 0x12, 0x00, 0x03, 0x12, 0x30, 0x00, 0x00, 0x04, 0x9A,
                                                       0x00, 0x01});
    const Bytes rgb8 = fileOf(8, compressNone, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    struct Case {
        const char* name;
        Bytes first;
        int firstCancelledAt;  // the testAbort call of the first read that answers; 0: none
        Bytes second;
    };
    const Case cases[] = {
        {"RLE8 after RLE8", rle8, 0, rle8DeltaPending},
        {"RLE8 after RLE8 to its end", rle8DeltaPending, 0, rle8},
        {"RLE4 after an RLE8 cancelled with a delta pending", rle8DeltaPending, 2, rle4},
        {"RLE8 after an RLE8 cancelled with a delta pending", rle8DeltaPending, 2, rle8DeltaPending},
        {"uncompressed after RLE8", rle8, 0, rgb8},
        {"uncompressed after a cancelled RLE8", rle8DeltaPending, 2, rgb8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost fresh(ENTRYPOINT1);
        const TestHost::ReadOutcome expected = readBytes(fresh, c.second);
        ASSERT_EQ(expected.result, errNone);

        TestHost host(ENTRYPOINT1);
        host.faults.abortAtCall = c.firstCancelledAt;
        EXPECT_EQ(readBytes(host, c.first).result, c.firstCancelledAt != 0 ? errCancelled : errNone);
        host.faults.abortAtCall = 0;
        host.resetCounters();
        expectSameRead(readBytes(host, c.second), expected);
        EXPECT_EQ(host.report().progress, fresh.report().progress);
        expectReadLeftClean(host, expected.image.rows, expected.image.rows);
    }
}

// Where the file stands at each progress call, between the rows of a band.
std::vector<LONG> positions;
FormatParamBlock* watchedBlock = nullptr;
UpdateProgressProc hostProgress = nullptr;

void HOSTCALL notePosition(int32_t done, int32_t total) {
    positions.push_back(_llseek(static_cast<HFILE>(watchedBlock->dataFile), 0, 1));
    hostProgress(done, total);
}

// Four bands of 16 rows (4000 pixels a row); the stream ends in the first band and 16 KiB of
// other bytes follow it, which a read ahead would move the file into.
TEST(RleReadSequenceTest, BandsAfterTheEndOfTheBitmapMakeNoFileCall) {
    const int width = 4000;
    const int height = 64;
    const Bytes stream = Bytes{0xFF, 0x01, 0x00, 0x00, 0x10, 0x02, 0x00, 0x00, 0x08, 0x03, 0x00, 0x01};
    const Bytes file = fileOf(8, compressRle8, width, height, stream) + Bytes(16384, 0x5A);
    const LONG streamEnd = static_cast<LONG>(file.size() - 16384);
    TestHost host(ENTRYPOINT1);
    watchedBlock = &host.block();
    hostProgress = host.block().updateProgress;
    host.block().updateProgress = notePosition;
    positions.clear();
    const TestHost::ReadOutcome outcome = readBytes(host, file);
    ASSERT_EQ(outcome.result, errNone);
    ASSERT_EQ(outcome.continueCalls, 5);  // four bands, and the call that finds no row left
    ASSERT_EQ(positions.size(), static_cast<size_t>(height));
    for (size_t row = 16; row < positions.size(); ++row) {
        EXPECT_EQ(positions[row], streamEnd) << "at the progress call of row " << row;
    }
    EXPECT_EQ(outcome.image.pixels[static_cast<size_t>(height - 1) * width + 254], 1);
    EXPECT_EQ(outcome.image.pixels[static_cast<size_t>(height - 3) * width + 7], 3);
}

}  // namespace
