// The file primitives: little-endian values, short reads and writes, and the error convention
// (a failure stays in `result`, positioning leaves `result` alone).
#include <gtest/gtest.h>

#include <functional>

#include "TempFile.h"
#include "TestHost.h"
#include "base/ResultCodes.h"
#include "entry/EntryPoint.h"
#include "io/FilePrimitives.h"

namespace {

// Each test sets up a temporary file, opens it through the test host and calls the primitives with
// a globals record whose params point at the host's block, which is where the file handle is kept.
// Reads are checked by value, by the code in result and by file position. Writes are checked by
// closing the file and reading its bytes back. The fault limits of the host make a transfer stop
// after a given number of bytes. The constant below is planted in result to reveal a store that
// should not happen.
const int16_t untouched = 0x1234;

class FilePrimitivesTest : public ::testing::Test {
protected:
    FilePrimitivesTest() : host(ENTRYPOINT1) {
        globals.params = &host.block();
    }
    // Members are destroyed in reverse order, file before host, so the handle is closed here while
    // both still exist. Some tests have no file open at this point, so closeFile has to accept
    // that.
    ~FilePrimitivesTest() override { host.closeFile(); }

    void openWith(const Bytes& content) {
        file.write(content);
        ASSERT_TRUE(host.openForReading(file.path()));
    }
    void openEmptyForWriting() { ASSERT_TRUE(host.openForWriting(file.path())); }
    int32_t dataFile() const { return globals.params->dataFile; }
    // Closes the file before reading it back, so a test must take its tellFile checks first;
    // afterwards the primitives have no open file.
    Bytes written() {
        host.closeFile();
        return file.read();
    }

    TestHost host;
    ModuleGlobals globals = {};
    TempFile file;
};

TEST_F(FilePrimitivesTest, ValuesAreReadLittleEndianInFileOrder) {
    openWith({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A});
    EXPECT_EQ(readByte(&globals), 0x01);
    // The byte read took offset 0, so the word comes from 02 03 and gives 0x0302, and the dword
    // from 04 05 06 07. With the block of three the position ends at 1 + 2 + 4 + 3 = 10.
    EXPECT_EQ(readWord(&globals), 0x0302);
    EXPECT_EQ(readDword(&globals), 0x07060504u);
    uint8_t block[3] = {};
    readBlock(&globals, block, 3);
    EXPECT_EQ(block[0], 0x08);
    EXPECT_EQ(block[2], 0x0A);
    EXPECT_EQ(globals.result, errNone);
    EXPECT_EQ(tellFile(&globals), 10);
}

TEST_F(FilePrimitivesTest, WritesSendTheLowBytesLeastSignificantFirst) {
    struct Case {
        const char* name;
        std::function<void(ModuleGlobals*)> write;
        Bytes expected;
    };
    // 258 is 0x0102: as a byte only 0x02 is left, as a word it goes out as 02 01.
    const Case cases[] = {
        {"writeByte 258", [](ModuleGlobals* g) { writeByte(g, 258); }, {0x02}},
        {"writeWord 258", [](ModuleGlobals* g) { writeWord(g, 258); }, {0x02, 0x01}},
        {"writeDword 40", [](ModuleGlobals* g) { writeDword(g, 40); }, {40, 0, 0, 0}},
        {"writeDword 0x89ABCDEF", [](ModuleGlobals* g) { writeDword(g, 0x89ABCDEF); }, {0xEF, 0xCD, 0xAB, 0x89}},
        {"writeBlock", [](ModuleGlobals* g) { writeBlock(g, "BM", 2); }, {0x42, 0x4D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile out;
        ASSERT_TRUE(host.openForWriting(out.path()));
        c.write(&globals);
        // The globals are shared by the cases and nothing resets result, so a failure in one case
        // also shows in those after it.
        EXPECT_EQ(globals.result, errNone);
        host.closeFile();
        EXPECT_EQ(out.read(), c.expected);
    }
}

TEST_F(FilePrimitivesTest, TellAfterWritingAHeaderGivesItsLength) {
    openEmptyForWriting();
    const uint8_t header[54] = {};
    writeBlock(&globals, header, sizeof(header));
    EXPECT_EQ(tellFile(&globals), 54);
    EXPECT_EQ(written().size(), 54u);
}

TEST_F(FilePrimitivesTest, AWordWithOneByteLeftIsShortAndKeepsTheByteThatArrived) {
    openWith({0xAA, 0xBB, 0xCC});
    ASSERT_EQ(seekFile(&globals, seekFromStart, 2), errNone);
    // Only 0xCC is left at offset 2. It becomes the low byte and the missing high byte reads as 0.
    EXPECT_EQ(readWord(&globals), 0x00CC);
    EXPECT_EQ(globals.result, errRead);
    EXPECT_EQ(tellFile(&globals), 3);
}

TEST_F(FilePrimitivesTest, AShortBlockKeepsWhatArrived) {
    openWith({1, 2, 3});
    // The nines mark the buffer before the read. Only the first three bytes are compared
    // afterwards; the content of the last two is not part of the contract tested here.
    uint8_t block[5] = {9, 9, 9, 9, 9};
    readBlock(&globals, block, 5);
    EXPECT_EQ(globals.result, errRead);
    EXPECT_EQ(Bytes(block, block + 3), (Bytes{1, 2, 3}));
}

TEST_F(FilePrimitivesTest, AReadFailureIsNeverClearedByLaterReads) {
    openWith({0x11, 0x22});
    readDword(&globals);
    EXPECT_EQ(globals.result, errRead);
    EXPECT_EQ(readDword(&globals), 0u);
    EXPECT_EQ(readByte(&globals), 0u);
    EXPECT_EQ(globals.result, errRead);
    // A read that succeeds after the failure leaves the code in place.
    ASSERT_EQ(seekFile(&globals, seekFromStart, 0), errNone);
    EXPECT_EQ(readByte(&globals), 0x11);
    EXPECT_EQ(globals.result, errRead);
}

TEST_F(FilePrimitivesTest, AWriteFailureStaysAndLaterWritesAreStillAttempted) {
    // The dword goes out as A, B, C, D and the limit lets three bytes through. After the seek, Z
    // replaces A at offset 0, which gives Z, B, C.
    host.faults.writeFailAt = 3;
    openEmptyForWriting();
    writeDword(&globals, 0x44434241);
    EXPECT_EQ(globals.result, errWrite);
    ASSERT_EQ(seekFile(&globals, seekFromStart, 0), errNone);
    writeByte(&globals, 'Z');  // below the limit: it is written, and the code stays
    EXPECT_EQ(globals.result, errWrite);
    EXPECT_EQ(written(), (Bytes{'Z', 'B', 'C'}));
}

TEST_F(FilePrimitivesTest, ReadsStopAtAnInjectedFault) {
    // The word uses up the two bytes allowed, so the next byte fails although the file still holds
    // two more.
    host.faults.readFailAt = 2;
    openWith({1, 2, 3, 4});
    EXPECT_EQ(readWord(&globals), 0x0201);
    EXPECT_EQ(globals.result, errNone);
    EXPECT_EQ(readByte(&globals), 0);
    EXPECT_EQ(globals.result, errRead);
}

TEST_F(FilePrimitivesTest, PositioningReportsItsOutcomeAndLeavesResultAlone) {
    openWith({1, 2, 3, 4});
    globals.result = untouched;
    EXPECT_EQ(seekFile(&globals, seekFromStart, -5), errSeek);
    EXPECT_EQ(seekFile(&globals, seekFromStart, 3), errNone);
    EXPECT_EQ(tellFile(&globals), 3);
    // On success the rewind returns the file handle, not a result code, so it cannot be compared
    // with errNone.
    EXPECT_EQ(rewindFile(&globals), dataFile());
    EXPECT_EQ(tellFile(&globals), 0);
    EXPECT_EQ(globals.result, untouched);
}

TEST_F(FilePrimitivesTest, RewindingAFileThatCannotSeekGivesZero) {
    // No file is open, and the handle -1 names none: the platform routine fails, and the
    // rewind reports 0, never -1.
    ASSERT_EQ(dataFile(), -1);
    EXPECT_EQ(rewindFile(&globals), 0);
    EXPECT_EQ(tellFile(&globals), -1);
    EXPECT_EQ(seekFile(&globals, seekFromStart, 0), errSeek);
}

}  // namespace
