// bmphost info as a process: what the module told the host for good files, and the code and
// the reason for files it refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "CliFiles.h"
#include "RunProgram.h"
#include "read/ReadRefusals.h"

namespace {

// Runs bmphost info as a separate process on BMP files built in memory and checks its exit status,
// its report on standard output and its refusals on standard error. Builders return a table of
// files with the text expected for each; a test writes them to a temporary folder, runs the
// program and looks up each text. Files for refusal start as a valid BMP in which a header field
// or two is overwritten, or which is cut short. Several of them have more than one fault, so the
// expected reason also fixes the order of the module's tests.
struct GoodFile {
    const char* name;
    Bytes file;
    std::vector<std::string> lines;  // each must appear in the report
};

std::vector<GoodFile> goodFiles() {
    // The expected numbers follow from these arguments. With 16 colours at 4 bits, the pixel data
    // begins at 14 + 40 + 16 * 4 = 118, and 3780 pixels per metre * 0.0254 gives 96 dpi. The OS/2
    // file has 3-byte palette entries: 14 + 12 + 2 * 3 = 32.
    const Picture sixteen = testPicture(16, 5, 16);
    const Picture pair = blackAndWhitePicture(9, 3);
    const Picture colours = testPicture(5, 4, 7);
    Bytes topDown = bmpOf(colours, 24, 108);
    // A negative height at offset 22 marks a top-down BMP, so -4 must be reported as 4 rows,
    // top-down. The pixel rows stay in the order they had, which does not matter here as no pixel
    // is compared.
    putDword(topDown, 22, static_cast<uint32_t>(-4));
    return {
        {"rle4.bmp", bmpOf(sixteen, 4, 40, 2, 3780),
         {"kind         BMP", "platform     Windows, 40-byte header", "size         16 x 5, bottom-up", "depth        4 bits, RLE4",
          "palette      16 entries", "resolution   96 x 96 dpi", "pixel data   at byte 118", "opens as     indexed image"}},
        {"os2.bmp", bmpOf(pair, 1, 12),
         {"platform     OS/2, 12-byte header", "size         9 x 3, bottom-up", "depth        1 bit, uncompressed",
          "palette      2 entries", "resolution   none in the file (opens at the host's 72 dpi)",
          "pixel data   at byte 32", "opens as     bitmap image"}},
        {"topdown.bmp", topDown,
         {"platform     Windows, 108-byte header", "size         5 x 4, top-down", "depth        24 bits, uncompressed",
          "palette      none", "pixel data   at byte 122", "opens as     rgb image"}},
    };
}

TEST(InfoCommandTest, GoodFilesShowWhatTheModuleToldTheHost) {
    TempFolder folder;
    for (const GoodFile& good : goodFiles()) {
        SCOPED_TRACE(good.name);
        const std::string path = folder.file(good.name);
        writeBytes(path, good.file);
        const ProgramRun run = runBmphost({"info", path});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // rfind with position 0 can match only at the start, so this asks that the report begins
        // with the path on a line of its own.
        EXPECT_EQ(run.out.rfind(path + "\n", 0), 0u) << run.out;
        for (const std::string& line : good.lines) {
            // The two blanks before and the newlines around the text make it match a whole line;
            // "depth        4 bits" alone would not pass for "depth        4 bits, RLE4".
            EXPECT_NE(run.out.find("\n  " + line + "\n"), std::string::npos) << "missing: " << line << "\n" << run.out;
        }
        // Compared apart from the other lines because the length is taken from the bytes just
        // written, not from a constant.
        EXPECT_NE(run.out.find("file         " + std::to_string(good.file.size()) + " bytes"), std::string::npos);
    }
}

// A file the module refuses, the test of the module's that refuses it (readable for a file the
// module began to read, which ends with errRead) and the whole reason bmphost gives.
struct RefusedFile {
    const char* name;
    Bytes file;
    ReadRefusal refusal;
    const char* code;
    const char* reason;
};

// Stores the value low byte first, as BMP fields are: 16 at offset 28 becomes the bytes 16, 0. The
// file is taken by value, so the caller's copy stays as it was and calls can be nested to change
// two fields. Both at and at + 1 must lie inside the file.
Bytes withWord(Bytes file, size_t at, uint16_t value) {
    file[at] = static_cast<uint8_t>(value);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
    return file;
}

// Works on its own copy too, so one good file can serve as the base of many damaged ones.
Bytes withDword(Bytes file, size_t at, uint32_t value) {
    putDword(file, at, value);
    return file;
}

// The length must not exceed the file's size, or the end iterator would lie outside the vector.
Bytes cut(const Bytes& file, size_t length) {
    return Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
}

// A 4-bit file whose header counts 20 palette entries, more than the depth has colours: the
// module reads all 20. Cut after the 16th, with its pixel data said to begin there.
Bytes twentyEntriesCut() {
    BmpFields fields;
    fields.width = 8;
    fields.height = 2;
    fields.bitCount = 4;
    fields.clrUsed = 20;
    // Eight pixels of 4 bits fill 4 bytes, so two rows need the 8 bytes given here.
    Bytes file = makeBmp(fields, std::vector<Rgb>(20, Rgb{10, 20, 30}), Bytes(8, 0x12));
    // Moves the pixel data's offset to 54 + 64 = 118. Without this the offset would lie past the
    // end of the cut file, and the module would refuse it before it read any palette.
    putDword(file, 10, 54 + 16 * 4);
    // Leaves 126 bytes, while 20 entries of 4 bytes end at 54 + 80 = 134, so reading the palette
    // runs out of file. The last 8 bytes kept are entries 17 and 18, not the pixels.
    return cut(file, 54 + 16 * 4 + 8);
}

// Offsets: 10 bitsOffset, 14 the image header's size, 18 width, 22 height, 28 depth, 30
// compression. Where a file fails two tests, the module's first is the reason.
std::vector<RefusedFile> refusedFiles() {
    // At 8 bits a row of 8 pixels takes 8 bytes, so the picture has 48 bytes of pixel data;
    // cut.bmp loses 10 bytes from the end and so fails only once reading is under way.
    const Bytes good = bmpOf(testPicture(8, 6, 200), 8);
    // Compression 1 is RLE8, needed for the cases where compression clashes with a depth of 4 or
    // with a negative height.
    const Bytes rle8 = bmpOf(testPicture(8, 6, 200), 8, 40, 1);
    const char* const cannot = "errCannotRead";
    // Some entries change a second field to get past an earlier test. headercut.bmp is 40 bytes
    // long and its pixel data offset is set to 40 as well, which is not past the end, so the
    // module goes on to find that the header would need 14 + 40 = 54 bytes. bitsfirst.bmp does the
    // reverse: its header size is bad too, but the offset of 100000 is met first.
    return {
        {"hello.bmp", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, refusedShortFile, cannot, "the file ends inside its headers"},
        {"text.bmp", Bytes(32, 'x'), refusedSignature, cannot, "not a BMP file"},
        {"short.bmp", cut(good, 30), refusedBitsPastEnd, cannot, "its pixel data would begin past the end of the file"},
        {"bitsfirst.bmp", withDword(withDword(good, 14, 20), 10, 100000), refusedBitsPastEnd, cannot,
         "its pixel data would begin past the end of the file"},
        {"header20.bmp", withDword(good, 14, 20), refusedHeaderSize, cannot,
         "its image header of 20 bytes is of no kind the module reads"},
        {"headercut.bmp", withDword(cut(good, 40), 10, 40), refusedHeaderPastEnd, cannot, "the file ends inside its headers"},
        {"sixteen.bmp", withWord(good, 28, 16), refusedDepth, cannot, "16-bit BMP files are not supported"},
        {"fields.bmp", withDword(withWord(good, 28, 32), 30, 3), refusedDepth, cannot, "32-bit BMP files are not supported"},
        {"jpeg.bmp", withDword(withWord(good, 28, 0), 30, 4), refusedDepth, cannot,
         "BMP files that hold a JPEG image are not supported"},
        {"rle8at4.bmp", withWord(rle8, 28, 4), refusedCompression, cannot,
         "RLE8 compression is only for 8-bit files, and this one has 4 bits"},
        {"masks8.bmp", withDword(good, 30, 3), refusedCompression, cannot, "bit-field BMP files are not supported"},
        {"nowidth.bmp", withDword(good, 18, 0), refusedWidth, cannot, "its width is 0 pixels, and a picture needs at least 1"},
        {"wide.bmp", withDword(good, 18, 40000), refusedWidth, cannot, "it is 40000 pixels wide, and at most 32767 are read"},
        {"tall.bmp", withDword(good, 22, static_cast<uint32_t>(-40000)), refusedHeight, cannot,
         "it is 40000 pixels tall, and at most 32767 are read"},
        {"rletopdown.bmp", withDword(rle8, 22, static_cast<uint32_t>(-6)), refusedTopDownCompressed, cannot,
         "a compressed file cannot be stored top-down"},
        {"cut.bmp", cut(good, good.size() - 10), readable, "errRead", "the file ends inside its pixel data"},
        {"twenty.bmp", twentyEntriesCut(), readable, "errRead", "the file ends inside its palette"},
    };
}

// Every test the module refuses a file by has a file here, and bmphost names each file with
// the reason of the module's test that refused it.
TEST(InfoCommandTest, EveryRefusalOfTheModuleIsNamedWithItsReason) {
    const std::vector<RefusedFile> files = refusedFiles();
    // Walks the whole range of refusals, so one added to the enum inside that range fails here
    // until refusedFiles has a file for it. EXPECT lets the loop go on and name each one that is
    // uncovered.
    for (int refusal = firstReadRefusal; refusal <= lastReadRefusal; ++refusal) {
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const RefusedFile& file) { return file.refusal == refusal; }))
            << "no file for refusal " << refusal;
    }
    TempFolder folder;
    std::vector<std::string> args = {"info"};
    // All files go into a single run, so this also checks that a refusal does not stop the files
    // after it.
    for (const RefusedFile& refused : files) {
        args.push_back(folder.file(refused.name));
        writeBytes(args.back(), refused.file);
    }
    const ProgramRun run = runBmphost(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    for (const RefusedFile& refused : files) {
        // The closing newline makes the reason match to its end, so extra words after it would
        // fail. The refusal value itself is not printed; only the code and the reason tie the
        // output to the test that refused the file.
        const std::string line = "bmphost: " + folder.file(refused.name) + ": refused (" + refused.code + "): " + refused.reason + "\n";
        EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
    }
}

TEST(InfoCommandTest, EveryFileIsReportedAndOneRefusalMakesTheStatusOne) {
    TempFolder folder;
    const std::string good = folder.file("good.bmp");
    const std::string bad = folder.file("bad.bmp");
    const std::string missing = folder.file("missing.bmp");
    writeBytes(good, bmpOf(testPicture(4, 4, 3), 8));
    // Two bytes have the right signature but are too short for the headers, so the length is what
    // gets reported.
    writeBytes(bad, Bytes{'B', 'M'});
    // The refused file comes first and the missing one last, so the good file's report shows that
    // the run continued past a refusal.
    const ProgramRun run = runBmphost({"info", bad, good, missing});
    EXPECT_EQ(run.status, 1);
    // Standard output must start with the good file's path: the refused file before it leaves
    // nothing there, not even a blank line.
    EXPECT_EQ(run.out.rfind(good + "\n", 0), 0u) << run.out;
    EXPECT_NE(run.err.find(bad + ": refused (errCannotRead): the file ends inside its headers"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(missing + ": cannot open it"), std::string::npos) << run.err;

    const ProgramRun goodOnly = runBmphost({"info", good, good});
    EXPECT_EQ(goodOnly.status, 0);
    // Two reports in one run equal two single runs joined by one extra newline, which stands
    // between reports and not after the last.
    EXPECT_EQ(goodOnly.out, runBmphost({"info", good}).out + "\n" + runBmphost({"info", good}).out);
}

}  // namespace
