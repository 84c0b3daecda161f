// Files the module does not read, faults of the host and of the file, files cut at every
// length, and hostile or random headers and code streams, through the loaded module. Each
// ends with a defined code and leaves no buffer, no lock and no pixels behind.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "BmpFiles.h"
#include "LoadedModule.h"
#include "ReadSupport.h"
#include "base/ResultCodes.h"

namespace {

// An 8-bit Windows file, 4 x 2, with a palette of 4 entries: 14 + 40 + 16 + 8 bytes.
Bytes baseFile() {
    // The palette is cut to 4 entries, so the indices are reduced to 0 to 3 and each still names
    // an entry the file holds. The tests below patch fixed offsets of this file: 10 for bfOffBits,
    // 14 for the header size, 18 for the width and 22 for the height.
    FileImage image = randomImage(8, 4, 2, 21);
    image.palette.resize(4);
    for (uint32_t& p : image.pixels) {
        p %= 4;
    }
    return makeImageFile(image);
}

// The file is taken by value, so the caller's base stays as it was for the next case.
Bytes withDword(Bytes file, size_t offset, uint32_t value) {
    putDword(file, offset, value);
    return file;
}

// The low byte goes first: 0x4D58 at offset 0 gives the letters XM, and 0x4142 gives BA. Both
// bytes must lie inside the file, as nothing here extends it.
Bytes withWord(Bytes file, size_t offset, uint16_t value) {
    file[offset] = static_cast<uint8_t>(value);
    file[offset + 1] = static_cast<uint8_t>(value >> 8);
    return file;
}

// A 4 x 2 file that is complete apart from the fields under test. The 64 zero bytes exceed what
// the deepest case needs, 4 * 4 * 2 = 32 at 32 bits, so a refusal cannot come from missing rows.
Bytes headerFile(uint32_t headerSize, uint16_t depth, uint32_t compression, uint32_t clrUsed = 0) {
    BmpFields fields;
    fields.headerSize = headerSize;
    fields.width = 4;
    fields.height = 2;
    fields.bitCount = depth;
    fields.compression = compression;
    fields.clrUsed = clrUsed;
    const int entries = depth <= 8 ? 1 << depth : 0;
    return makeBmp(fields, std::vector<Rgb>(static_cast<size_t>(entries), Rgb{1, 2, 3}), Bytes(64, 0));
}

// What a damaged file may end with: errCannotRead when its headers are refused, errRead when data
// comes short. Host codes such as errNoMemory would be wrong for a fault of the file.
const std::set<int16_t> failureCodes = {errRead, errCannotRead};

TEST(ReadRefusalTest, FilesTheModuleDoesNotReadAreRefused) {
    const Bytes base = baseFile();
    const uint32_t length = static_cast<uint32_t>(base.size());
    // The file ends right after the header size field, 14 + 4 = 18 bytes. Its bfOffBits of 18
    // equals its length and is accepted, so it is the absent rest of the header that must be
    // noticed.
    Bytes shortWindows = {'B', 'M', 18, 0, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0, 40, 0, 0, 0};
    Bytes shortOs2 = headerFile(12, 1, 0);
    // An OS/2 header ends at 14 + 12 = 26, so 25 bytes cut off its last one. bfOffBits is moved to
    // 25 as well, or the file would be refused for an offset past the end instead.
    shortOs2.resize(25);
    putDword(shortOs2, 10, 25);
    struct Case {
        const char* name;
        Bytes file;
    };
    // Most cases differ from a readable file in one field. 17 bytes is one less than the file
    // header and the header size field take. The header size 0xFFFFFFF2 plus 14 is 2^32, which
    // wraps to 0 in 32 bits, and a palette offset of 0 would pass a plain comparison with the
    // file's length.
    const Case cases[] = {
        {"an empty file", {}},
        {"17 bytes", Bytes(base.begin(), base.begin() + 17)},
        {"first byte not B", withWord(base, 0, 0x4D58)},
        {"second byte not M", withWord(base, 0, 0x4142)},
        {"bfOffBits past the end", withDword(base, 10, length + 1)},
        {"header size 0", withDword(base, 14, 0)},
        {"header size 11", withDword(base, 14, 11)},
        {"header size 13", withDword(base, 14, 13)},
        {"header size 39", withDword(base, 14, 39)},
        {"header size 2^32 - 1", withDword(base, 14, 0xFFFFFFFF)},
        {"header size whose palette offset wraps to 0", withDword(base, 14, 0xFFFFFFF2)},
        {"header size past the end", withDword(base, 14, length)},
        {"an 18-byte file with a 40-byte header", shortWindows},
        {"an OS/2 header that the file cuts", shortOs2},
        {"Windows 0 bits", headerFile(40, 0, 0)},
        {"Windows 2 bits with 4 colours", headerFile(40, 2, 0, 4)},
        {"Windows 16 bits", headerFile(40, 16, 0)},
        {"Windows 32 bits", headerFile(40, 32, 0)},
        {"Windows 16 bits with bit fields", headerFile(40, 16, 3)},
        {"OS/2 2 bits", headerFile(12, 2, 0)},
        {"OS/2 16 bits", headerFile(12, 16, 0)},
        {"8 bits with RLE4", headerFile(40, 8, 2)},
        {"4 bits with RLE8", headerFile(40, 4, 1)},
        {"1 bit with RLE8", headerFile(40, 1, 1)},
        {"1 bit with RLE4", headerFile(40, 1, 2)},
        {"24 bits with RLE8", headerFile(40, 24, 1)},
        {"24 bits with RLE4", headerFile(40, 24, 2)},
        {"8 bits with bit fields", headerFile(40, 8, 3)},
        {"8 bits with compression 4", headerFile(40, 8, 4)},
        {"8 bits with compression 2^32 - 1", headerFile(40, 8, 0xFFFFFFFF)},
        {"width 0", withDword(base, 18, 0)},
        {"width -4", withDword(base, 18, static_cast<uint32_t>(-4))},
        {"height -2147483648", withDword(base, 22, 0x80000000u)},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host(entry);
        // One code serves all these cases, the empty file included: a file too short for its
        // headers counts as one the module cannot read, not as a failed read.
        EXPECT_EQ(readBytes(host, c.file).result, errCannotRead);
        EXPECT_EQ(host.report().allocateCalls, 0);
        EXPECT_NE(host.block().keptInfo, nullptr);  // the host keeps the record made for the file
        expectReadLeftClean(host, 0, 0);
    }
}

TEST(ReadRefusalTest, HostFaultsEndTheReadWithTheirCodes) {
    // inject sets the fault on a fresh host before the read. allocateCalls counts the buffers
    // asked for, a refused request included, and so tells how far the read came.
    struct Case {
        const char* name;
        uint16_t depth;
        uint32_t compression;
        std::function<void(HostFaults&)> inject;
        int16_t expected;
        int allocateCalls;
    };
    // The record is the second handle the host is asked for; the stripe is the first buffer and
    // the pack buffer the second. When the pack buffer fails, the stripe is already held and has
    // to be given back.
    const Case cases[] = {
        {"GetEOF fails", 8, 0, [](HostFaults& f) { f.getEofCode = -1234; }, -1234, 0},
        {"no handle for the record", 8, 0, [](HostFaults& f) { f.newHandleFailAt = 2; }, errNoMemory, 0},
        {"no stripe buffer", 8, 0, [](HostFaults& f) { f.allocateFailAt = 1; }, errNoMemory, 1},
        {"no stripe buffer, the host's own code", 24, 0,
         [](HostFaults& f) {
             // With a code of its own the host's failure must reach the caller unchanged; without
             // one the module reports errNoMemory.
             f.allocateFailAt = 1;
             f.allocateCode = -9999;
         },
         -9999, 1},
        {"no pack buffer", 4, 0, [](HostFaults& f) { f.allocateFailAt = 2; }, errNoMemory, 2},
        {"cancelled on the first row", 8, 0, [](HostFaults& f) { f.abortAtCall = 1; }, errCancelled, 1},
        {"cancelled on the second row", 4, 2, [](HostFaults& f) { f.abortAtCall = 2; }, errCancelled, 1},
        {"cancelled on the last row", 24, 0, [](HostFaults& f) { f.abortAtCall = 3; }, errCancelled, 1},
    };
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three rows, so a cancel at call 3 falls on the last one, and five pixels across, enough
        // to need a pack buffer for uncompressed 4 bits.
        const FileImage image = randomImage(c.depth, 5, 3, 4, true);
        TestHost host(entry);
        c.inject(host.faults);
        const TestHost::ReadOutcome outcome = readBytes(host, makeImageFile(image, 40, false, c.compression));
        EXPECT_EQ(outcome.result, c.expected);
        EXPECT_EQ(host.report().allocateCalls, c.allocateCalls);
        // The record is absent only when its own handle was refused: errNoMemory before a buffer
        // was asked for. A failing GetEOF or a failing buffer comes later and leaves the record
        // with the host.
        EXPECT_EQ(host.block().keptInfo == nullptr, c.expected == errNoMemory && c.allocateCalls == 0);
        // A cancel comes before its row is read: the rows before it were delivered.
        const int delivered = host.faults.abortAtCall > 0 ? host.faults.abortAtCall - 1 : 0;
        // Buffers are asked for after the image is described, so a read that got that far has told
        // the host of 3 rows, and one that ended earlier of none.
        expectReadLeftClean(host, c.allocateCalls > 0 ? 3 : 0, delivered);
    }
}

TEST(ReadRefusalTest, AFileThatCannotBeRewoundIsReportedAsNoMemory) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    TempFile temp(".bmp");
    // The file itself is readable, so the failure can come only from the seek.
    temp.write(baseFile());
    TestHost host(entry);
    ASSERT_TRUE(host.openForReading(temp.path()));
    // The real file number is kept aside and put back before closeFile, which would otherwise
    // leave the opened file open.
    const int32_t file = host.block().dataFile;
    host.block().dataFile = -1;  // no file: every seek fails
    EXPECT_EQ(readOpenFile(host).result, errNoMemory);
    host.block().dataFile = file;
    host.closeFile();
    // The rewind comes before the record is made, so the host has nothing to keep.
    EXPECT_EQ(host.block().keptInfo, nullptr);
    expectReadLeftClean(host, 0, 0);
}

// Files of every kind, each ending at its last meaningful byte: no fill follows.
std::vector<std::pair<std::string, Bytes>> wholeFiles() {
    // The cut and failing-read tests expect an error as soon as the last byte is lost, so a spare
    // byte after the rows or codes would make them fail. The seeds are fixed, which gives the same
    // files in each run.
    std::vector<std::pair<std::string, Bytes>> files;
    files.emplace_back("1-bit OS/2", makeImageFile(randomImage(1, 3, 2, 31), 12));
    files.emplace_back("4-bit", makeImageFile(randomImage(4, 5, 3, 32)));
    files.emplace_back("8-bit 124 top-down", makeImageFile(randomImage(8, 3, 2, 33), 124, true));
    files.emplace_back("24-bit 108", makeImageFile(randomImage(24, 3, 2, 34), 108));
    files.emplace_back("RLE8", makeImageFile(randomImage(8, 9, 5, 35, true), 40, false, 1, 35));
    files.emplace_back("RLE4", makeImageFile(randomImage(4, 11, 5, 36, true), 40, false, 2, 36));
    return files;
}

TEST(ReadRefusalTest, FilesCutAtEveryLengthFailWithADefinedCode) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const auto& named : wholeFiles()) {
        const Bytes& whole = named.second;
        // The loop runs up to the full length: the uncut file must read without error, which
        // proves that the failures before it come from the cut.
        for (size_t length = 0; length <= whole.size(); ++length) {
            SCOPED_TRACE(testing::Message() << named.first << " cut to " << length << " of " << whole.size());
            TestHost host(entry);
            const TestHost::ReadOutcome outcome = readBytes(host, Bytes(whole.begin(), whole.begin() + length));
            if (length == whole.size()) {
                EXPECT_EQ(outcome.result, errNone);
            } else {
                // Either code will do, as it depends on the place of the cut: below bfOffBits the
                // offset lies past the end and the file is refused, further on the rows or codes
                // come short.
                EXPECT_EQ(failureCodes.count(outcome.result), 1u) << outcome.result;
            }
            expectReadLeftClean(host, outcome.image.rows);
        }
    }
}

// The same with the file whole but its reads failing from a byte on, as a failing disk does:
// the file's length no longer gives the cut away.
TEST(ReadRefusalTest, ReadsFailingAtEveryByteFailWithADefinedCode) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    for (const auto& named : wholeFiles()) {
        const Bytes& whole = named.second;
        TempFile temp(".bmp");
        temp.write(whole);
        // The loop stops before the file's size, because a fault placed there would touch no byte
        // the read needs.
        for (size_t failAt = 0; failAt < whole.size(); ++failAt) {
            SCOPED_TRACE(testing::Message() << named.first << " failing at " << failAt);
            TestHost host(entry);
            host.faults.readFailAt = static_cast<int64_t>(failAt);
            const TestHost::ReadOutcome outcome = host.readFile(temp.path());
            EXPECT_EQ(failureCodes.count(outcome.result), 1u) << outcome.result;
            // How many rows were described depends on where the read failed, so the host's own
            // count is taken.
            expectReadLeftClean(host, outcome.image.rows);
        }
    }
}

TEST(ReadRefusalTest, HostileCountsEndWithADefinedCode) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    BmpFields fields;
    // The count is held to 256 entries, 1024 bytes in the file. Taken as it stands, 2^32 - 1
    // entries of 4 bytes would wrap a 32-bit size.
    fields.bitCount = 1;
    fields.clrUsed = 0xFFFFFFFF;
    TestHost host(entry);
    // 256 entries are asked for where the file holds 2 and a row: the palette read comes short.
    EXPECT_EQ(readBytes(host, makeBmp(fields, {{0, 0, 0}, {9, 9, 9}}, Bytes(4, 0))).result, errRead);
    // The palette is read before the image is described, so the host has heard of no rows.
    expectReadLeftClean(host, 0, 0);
}

// Random code streams for small images: any sequence of codes, runs and deltas far past the
// row and the image, streams without an end. Under the sanitizers a write past a stripe row
// or a read past the file shows at once.
TEST(ReadRefusalTest, RandomCodeStreamsStayInsideTheirRows) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    // The seed is fixed and the generator's sequence is set by the C++ standard, so the round
    // number in the trace is enough to find a failing stream again.
    std::mt19937 random(2024);
    for (int round = 0; round < 600; ++round) {
        const int depth = round % 2 == 0 ? 8 : 4;
        const int width = 1 + static_cast<int>(random() % 9);
        const int height = 1 + static_cast<int>(random() % 4);
        // From 0 to 79 bytes, so an empty stream is among them.
        Bytes stream(random() % 80);
        for (uint8_t& byte : stream) {
            // Mostly small values, so that escapes, deltas and short runs are common.
            byte = static_cast<uint8_t>(random() % 3 == 0 ? random() : random() % 4);
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Only the palette of this image is used; the pixels come from the random stream.
        FileImage image = randomImage(depth, width, height, static_cast<uint32_t>(round));
        BmpFields fields;
        fields.width = width;
        fields.height = height;
        fields.bitCount = static_cast<uint16_t>(depth);
        // The compression has to match the depth, RLE8 for 8 bits and RLE4 for 4, or the file
        // would be refused before its codes are read.
        fields.compression = depth == 8 ? 1 : 2;
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = readBytes(host, makeBmp(fields, image.palette, stream));
        // The headers are valid here, so errCannotRead would be a failure of the test.
        EXPECT_TRUE(outcome.result == errNone || outcome.result == errRead) << outcome.result;
        // The height was described either way, but the number of delivered rows is known only when
        // the read succeeds; -1 is passed otherwise.
        expectReadLeftClean(host, height, outcome.result == errNone ? height : -1);
    }
}

// Random bytes in the headers of valid files: any outcome but a crash, a stray write or a
// buffer left behind.
TEST(ReadRefusalTest, RandomHeadersEndWithADefinedCode) {
    const EntryPointProc entry = loadedEntryPoint();
    ASSERT_NE(entry, nullptr);
    // errNone belongs here, since a changed byte may do no harm. errNoMemory does not: a wild size
    // has to be refused before it becomes a request for memory.
    const std::set<int16_t> outcomes = {errNone, errRead, errCannotRead};
    std::mt19937 random(7);
    const auto files = wholeFiles();
    for (int round = 0; round < 600; ++round) {
        Bytes file = files[round % files.size()].second;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) {
            // The first 60 bytes hold the file header, a 40-byte image header and the start of
            // what follows. The small OS/2 file is shorter than that, hence the limit by its own
            // size.
            const size_t at = random() % std::min<size_t>(file.size(), 60);
            // Half of the changes replace the byte and half flip one bit of it. A flipped bit
            // often leaves a plausible field, which gets the read further than a random one.
            file[at] = static_cast<uint8_t>(random() % 2 == 0 ? random() : file[at] ^ (1u << (random() % 8)));
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        TestHost host(entry);
        const TestHost::ReadOutcome outcome = readBytes(host, file);
        EXPECT_EQ(outcomes.count(outcome.result), 1u) << outcome.result;
        expectReadLeftClean(host, outcome.image.rows);
    }
}

}  // namespace
