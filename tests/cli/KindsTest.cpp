// The kind of an input told by its first bytes, whatever its name; kinds bmphost does not read
// refused by name; a prefix forcing the kind of an input or an output.
#include <gtest/gtest.h>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

// Checks how bmphost convert settles the kind of its inputs and outputs, by running it on files
// whose names and contents disagree. Without a prefix the leading bytes decide for an existing
// file, and a kind that cannot be read is refused by name. A prefix overrides both the bytes and
// the file name. Successful runs are judged by decoding the output and comparing pixels, refused
// ones also by the absence of an output file.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct Misnamed {
    const char* name;
    Bytes content;
};

TEST(KindsTest, AnInputIsReadAsWhatItsBytesSay) {
    const Picture picture = testPicture(7, 5, 6);
    const std::vector<Misnamed> cases = {
        {"png.bmp", pngOf(picture)},
        {"bmp.png", bmpOf(picture, 8)},
        {"ppm.pgm", pnmOf(picture, '6')},
        {"plain.dat", pnmOf(picture, '3')},
        {"noname", bmpOf(picture, 24, 12)},
    };
    for (const Misnamed& misnamed : cases) {
        SCOPED_TRACE(misnamed.name);
        // A new folder for each case keeps an earlier out.ppm from passing as this run's result.
        TempFolder folder;
        writeBytes(folder.file(misnamed.name), misnamed.content);
        const ProgramRun run = runBmphost({"convert", folder.file(misnamed.name), folder.file("out.ppm")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(decodePnmFile(folder.file("out.ppm")).pixels, picture.pixels);
    }
}

struct Stub {
    const char* name;
    Bytes content;
    const char* reason;  // natively; bmphost.exe refuses JPEG, TIFF and WebP files by the kind alone
    bool leftOutOnWindows;
};

// Whatever their names, the first bytes tell the kind, whose reader refuses a file whose header
// is cut or damaged with its reason; the file's own bytes in it are shown printable.
TEST(KindsTest, AFileWhoseHeaderIsCutOrDamagedIsRefusedAsWhatItsBytesSay) {
    const Bytes webp = bytesOf(std::string("RIFF\x20\0\0\0WEBPVP8 ", 16));
    const std::vector<Stub> cases = {
        {"photo.bmp", bytesOf("\xff\xd8\xff\xe0\0\x10JFIF"), "the file ends inside its header", true},
        {"anim.png", bytesOf("GIF89a\x01\0\x01\0"), "the file ends inside its header", false},
        {"scan.ppm", bytesOf(std::string("II*\0\x08\0\0\0", 8)), "libtiff: ", true},
        {"scan.pgm", bytesOf(std::string("MM\0*\0\0\0\x08", 8)), "libtiff: ", true},
        {"web.bmp", webp, "the file ends inside its image data", true},
        {"map.bmp", bytesOf("P7\nWIDTH 3\n"), "the file ends inside its header", false},
        {"map.pam", bytesOf("P7\nWID\x01\xe9TH 3\n"), "its header line \"WID??TH 3\" is not one of PAM's", false},
    };
    for (const Stub& stub : cases) {
        SCOPED_TRACE(stub.name);
        TempFolder folder;
        const std::string in = folder.file(stub.name);
        writeBytes(in, stub.content);
        const ProgramRun run = runBmphost({"convert", in, folder.file("out.bmp")});
        EXPECT_EQ(run.status, 1);
#if defined(_WIN32)
        const std::string reason = stub.leftOutOnWindows ? "files are not read by this build of bmphost" : stub.reason;
#else
        const std::string reason = stub.reason;
#endif
        EXPECT_NE(run.err.find("bmphost: " + in + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        EXPECT_FALSE(fileExists(folder.file("out.bmp")));
    }
}

TEST(KindsTest, AGrayPaletteBecomesAGrayPnmAndAColourOneRgb) {
    const Picture gray = testPicture(7, 5, 6, true);
    const Picture colour = testPicture(7, 5, 6);
    const struct {
        const Picture* picture;
        char magic;
    } cases[] = {{&gray, '5'}, {&colour, '6'}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.magic);
        TempFolder folder;
        writeBytes(folder.file("in.bmp"), bmpOf(*item.picture, 8));
        ASSERT_EQ(runBmphost({"convert", folder.file("in.bmp"), folder.file("out.pnm")}).status, 0);
        const Bytes out = readBytes(folder.file("out.pnm"));
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out[1], item.magic);
        EXPECT_EQ(decodePnmFile(folder.file("out.pnm")).pixels, item.picture->pixels);
    }
}

TEST(KindsTest, APrefixForcesTheKindOfAnInputOrAnOutput) {
    const Picture picture = testPicture(6, 4, 5);
    TempFolder folder;
    writeBytes(folder.file("in.dat"), pngOf(picture));
    writeBytes(folder.file("in.bmp"), bmpOf(picture, 24));

    // Neither .dat nor .img names a picture kind, so the prefix is what selects BMP for the
    // output.
    ProgramRun run = runBmphost({"convert", "png:" + folder.file("in.dat"), "bmp:" + folder.file("out.img")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bmpKindOf(readBytes(folder.file("out.img"))).depth, 24);
    EXPECT_EQ(decodeBmpFile(folder.file("out.img")).pixels, picture.pixels);

    // The prefix is accepted in capitals and wins over the .png extension.
    run = runBmphost({"convert", folder.file("in.bmp"), "PGM:" + folder.file("out.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(folder.file("out.png"))[1], '5');  // a binary PGM, whatever the name

    // Forced, the kind is not told from the bytes: a BMP read as a PNG fails as one.
    run = runBmphost({"convert", "png:" + folder.file("in.bmp"), folder.file("out.ppm")});
    EXPECT_EQ(run.status, 1);
    // The failed run must not leave an output file behind.
    EXPECT_FALSE(fileExists(folder.file("out.ppm")));
}

}  // namespace
