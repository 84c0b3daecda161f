// bmphost info as a process: what the module told the host for good files, and the code and
// the reason for files it refuses.
#include <gtest/gtest.h>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

struct GoodFile {
    const char* name;
    Bytes file;
    std::vector<std::string> lines;  // each must appear in the report
};

std::vector<GoodFile> goodFiles() {
    const Picture sixteen = testPicture(16, 5, 16);
    const Picture pair = blackAndWhitePicture(9, 3);
    const Picture colours = testPicture(5, 4, 7);
    Bytes topDown = bmpOf(colours, 24, 108);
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
        EXPECT_EQ(run.out.rfind(path + "\n", 0), 0u) << run.out;
        for (const std::string& line : good.lines) {
            EXPECT_NE(run.out.find("\n  " + line + "\n"), std::string::npos) << "missing: " << line << "\n" << run.out;
        }
        EXPECT_NE(run.out.find("file         " + std::to_string(good.file.size()) + " bytes"), std::string::npos);
    }
}

struct RefusedFile {
    const char* name;
    Bytes file;
    const char* code;
    const char* reason;
};

Bytes withWord(Bytes file, size_t at, uint16_t value) {
    file[at] = static_cast<uint8_t>(value);
    file[at + 1] = static_cast<uint8_t>(value >> 8);
    return file;
}

Bytes withDword(Bytes file, size_t at, uint32_t value) {
    putDword(file, at, value);
    return file;
}

std::vector<RefusedFile> refusedFiles() {
    const Bytes good = bmpOf(testPicture(8, 6, 200), 8);
    const Bytes rle8 = bmpOf(testPicture(8, 6, 200), 8, 40, 1);
    return {
        {"text.bmp", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "errCannotRead", "not a BMP file"},
        {"short.bmp", Bytes(good.begin(), good.begin() + 30), "errCannotRead", "the file ends inside its headers"},
        {"sixteen.bmp", withWord(good, 28, 16), "errCannotRead", "16-bit BMP files are not supported"},
        {"fields.bmp", withDword(withWord(good, 28, 32), 30, 3), "errCannotRead", "32-bit BMP files are not supported"},
        {"header20.bmp", withDword(good, 14, 20), "errCannotRead", "image header of 20 bytes is of no kind the module reads"},
        {"rle8at4.bmp", withWord(rle8, 28, 4), "errCannotRead", "RLE8 compression is only for 8-bit files"},
        {"rletopdown.bmp", withDword(rle8, 22, static_cast<uint32_t>(-6)), "errCannotRead",
         "a compressed file cannot be stored top-down"},
        {"nowidth.bmp", withDword(good, 18, 0), "errCannotRead", "its width is 0 pixels"},
        {"cut.bmp", Bytes(good.begin(), good.end() - 10), "errRead", "the file ends inside its pixel data"},
    };
}

TEST(InfoCommandTest, RefusedFilesNameTheFileTheCodeAndTheReason) {
    TempFolder folder;
    for (const RefusedFile& refused : refusedFiles()) {
        SCOPED_TRACE(refused.name);
        const std::string path = folder.file(refused.name);
        writeBytes(path, refused.file);
        const ProgramRun run = runBmphost({"info", path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("bmphost: " + path + ": refused (" + refused.code + "): "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(refused.reason), std::string::npos) << run.err;
    }
}

TEST(InfoCommandTest, EveryFileIsReportedAndOneRefusalMakesTheStatusOne) {
    TempFolder folder;
    const std::string good = folder.file("good.bmp");
    const std::string bad = folder.file("bad.bmp");
    const std::string missing = folder.file("missing.bmp");
    writeBytes(good, bmpOf(testPicture(4, 4, 3), 8));
    writeBytes(bad, Bytes{'B', 'M'});
    const ProgramRun run = runBmphost({"info", bad, good, missing});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.rfind(good + "\n", 0), 0u) << run.out;
    EXPECT_NE(run.err.find(bad + ": refused (errCannotRead): the file ends inside its headers"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(missing + ": cannot open it"), std::string::npos) << run.err;

    const ProgramRun goodOnly = runBmphost({"info", good, good});
    EXPECT_EQ(goodOnly.status, 0);
    EXPECT_EQ(goodOnly.out, runBmphost({"info", good}).out + "\n" + runBmphost({"info", good}).out);
}

}  // namespace
