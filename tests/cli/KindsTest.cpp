// The kind of an input told by its first bytes, whatever its name; kinds bmphost does not read
// refused by name; a prefix forcing the kind of an input or an output.
#include <gtest/gtest.h>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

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
        TempFolder folder;
        writeBytes(folder.file(misnamed.name), misnamed.content);
        const ProgramRun run = runBmphost({"convert", folder.file(misnamed.name), folder.file("out.ppm")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(decodePnmFile(folder.file("out.ppm")).pixels, picture.pixels);
    }
}

struct Unread {
    const char* name;
    Bytes content;  // empty: no such file
    const char* format;
};

TEST(KindsTest, KindsBmphostDoesNotReadAreNamedInTheRefusal) {
    const Bytes webp = bytesOf(std::string("RIFF\x20\0\0\0WEBPVP8 ", 16));
    const std::vector<Unread> cases = {
        {"photo.bmp", bytesOf("\xff\xd8\xff\xe0\0\x10JFIF"), "JPEG"},
        {"anim.png", bytesOf("GIF89a\x01\0\x01\0"), "GIF"},
        {"scan.ppm", bytesOf(std::string("II*\0\x08\0\0\0", 8)), "TIFF"},
        {"scan.pgm", bytesOf(std::string("MM\0*\0\0\0\x08", 8)), "TIFF"},
        {"web.bmp", webp, "WebP"},
        {"missing.jpeg", Bytes(), "JPEG"},
        {"missing.gif", Bytes(), "GIF"},
        {"missing.tiff", Bytes(), "TIFF"},
        {"missing.webp", Bytes(), "WebP"},
    };
    for (const Unread& unread : cases) {
        SCOPED_TRACE(unread.name);
        TempFolder folder;
        const std::string in = folder.file(unread.name);
        if (!unread.content.empty()) {
            writeBytes(in, unread.content);
        }
        const ProgramRun run = runBmphost({"convert", in, folder.file("out.bmp")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("bmphost: " + in + ": " + unread.format + " files are not supported"), std::string::npos)
            << run.err;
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

    ProgramRun run = runBmphost({"convert", "png:" + folder.file("in.dat"), "bmp:" + folder.file("out.img")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bmpKindOf(readBytes(folder.file("out.img"))).depth, 24);
    EXPECT_EQ(decodeBmpFile(folder.file("out.img")).pixels, picture.pixels);

    run = runBmphost({"convert", folder.file("in.bmp"), "PGM:" + folder.file("out.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(folder.file("out.png"))[1], '5');  // a binary PGM, whatever the name

    // Forced, the kind is not told from the bytes: a BMP read as a PNG fails as one.
    run = runBmphost({"convert", "png:" + folder.file("in.bmp"), folder.file("out.ppm")});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fileExists(folder.file("out.ppm")));
}

}  // namespace
