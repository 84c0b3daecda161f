// JPEG, GIF, TIFF, WebP and PAM pictures written by the peers, converted to BMP and back and
// straight to PNG, pixel for pixel as the peer decodes them, their mode and resolution kept;
// each cut short and refused with its reason. Native only: the peers are Debian's programs.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include "CliFiles.h"
#include "PeerPictures.h"
#include "RunProgram.h"

namespace {

// What bmphost should make of one peer picture, looked up by its file name.
struct Expected {
    const char* name;
    const char* opensAs;     // the mode the picture opens as
    const char* resolution;  // dots per inch as the BMP holds them, "72 72" for none in the file
    // Bits per pixel of the BMP written without a --mode: 24 for rgb, 8 for gray, 4 for indexed
    // and 1 for bitmap in the table below.
    int bmpDepth;
};

// Every picture the peers write needs a row here, or the first test stops at its name. The indexed
// ones have five colours, too many for 1 bit, hence 4. Pictures with an alpha channel are listed
// as rgb, and the resolutions other than 72 are those the peers' script saved.
const Expected expectations[] = {
    {"photo.jpg", "rgb", "150 150", 24},        {"gray.jpg", "gray", "72 72", 8},
    {"progressive.jpg", "rgb", "300 300", 24},  {"cmyk.jpg", "rgb", "72 72", 24},
    {"palette.gif", "indexed", "72 72", 4},     {"interlaced.gif", "indexed", "72 72", 4},
    {"transparent.gif", "indexed", "72 72", 4}, {"animated.gif", "indexed", "72 72", 4},
    {"bilevel.tif", "bitmap", "200 200", 1},    {"gray.tif", "gray", "72 72", 8},
    {"palette.tif", "indexed", "72 72", 4},     {"rgb.tif", "rgb", "300 300", 24},
    {"alpha.tif", "rgb", "72 72", 24},          {"tiled.tif", "rgb", "72 72", 24},
    {"tiledalpha.tif", "rgb", "72 72", 24},     {"planes.tif", "rgb", "72 72", 24},
    {"lossless.webp", "rgb", "72 72", 24},      {"alpha.webp", "rgb", "72 72", 24},
    {"lossy.webp", "rgb", "72 72", 24},         {"animated.webp", "rgb", "72 72", 24},
    {"alpha.pam", "rgb", "72 72", 24},          {"gray.pam", "gray", "72 72", 8},
    {"bilevel.pam", "bitmap", "72 72", 1},
};

// The pointer leads into the constant table, so it stays valid for the whole run; a name without a
// row gives null.
const Expected* expectationFor(const std::string& name) {
    for (const Expected& expected : expectations) {
        if (name == expected.name) {
            return &expected;
        }
    }
    return nullptr;
}

// GoogleTest builds a new fixture for each test, so the peers write their pictures afresh every
// time and a test may add files to the folder without disturbing another.
class PictureInputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // This has to come before anything else: the test bodies read both the files in the folder
        // and the list. A fatal failure in SetUp keeps the body from running.
        pictures = writePeerPictures(folder, &error);
        ASSERT_FALSE(pictures.empty()) << error;  // a missing peer fails: a run without it judges nothing
    }

    TempFolder folder;
    std::vector<PeerPicture> pictures;
};

// Each picture takes two routes, through a BMP to PNG and directly to PNG, and both must end in
// the same pixels.
TEST_F(PictureInputsTest, EachConvertsToBmpAndBackAsThePeerDecodesIt) {
    // No --background is given in this test, so white is the colour expected beneath transparent
    // pixels.
    const Rgb white = {255, 255, 255};
    for (const PeerPicture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const Expected* expected = expectationFor(picture.name);
        // The pointer is dereferenced below, so a picture without a row must end the test here.
        ASSERT_NE(expected, nullptr);
        const std::string in = folder.file(picture.name);
        // Opaque pictures come through this unchanged, as alpha 255 gives back the sample itself;
        // one expectation serves both sorts.
        const std::vector<Rgb> pixels = compositedOver(picture, white);

        // For photo.jpg the whole output must be "rgb 37 23", with no line break after it.
        const ProgramRun info = runBmphost({"info", "--format", "%m %w %h", in});
        EXPECT_EQ(info.out, std::string(expected->opensAs) + " " + std::to_string(picture.width) + " " +
                                std::to_string(picture.height)) << info.err;

        const std::string bmp = folder.file(picture.name + ".bmp");
        ProgramRun run = runBmphost({"convert", in, bmp});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(decodeBmpFile(bmp).pixels, pixels);
        EXPECT_EQ(bmpKindOf(readBytes(bmp)).depth, expected->bmpDepth);
        EXPECT_EQ(runBmphost({"info", "--format", "%x %y", bmp}).out, expected->resolution);

        // The extra ".back" keeps this file apart from the direct conversion below, which is
        // written to NAME.png.
        const std::string back = folder.file(picture.name + ".back.png");
        ASSERT_EQ(runBmphost({"convert", bmp, back}).status, 0);
        EXPECT_EQ(decodePngFile(back).pixels, pixels);

        // Straight to PNG, the rows passed on as they are read.
        const std::string png = folder.file(picture.name + ".png");
        // For the pictures made by ImageMagick, such as tiled.tif, a NAME.png is already there,
        // left by the peers' script as its source; this conversion replaces it.
        run = runBmphost({"convert", in, png});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(decodePngFile(png).pixels, pixels);
    }
}

TEST_F(PictureInputsTest, TransparencyIsCompositedOverTheBackgroundAsked) {
    // The same colour as #204060 in the command. Its three parts differ, so channels in the wrong
    // order would show in the pixels.
    const Rgb background = {0x20, 0x40, 0x60};
    for (const char* name : {"transparent.gif", "alpha.tif", "tiledalpha.tif", "alpha.webp", "alpha.pam"}) {
        SCOPED_TRACE(name);
        const PeerPicture* picture = nullptr;
        for (const PeerPicture& candidate : pictures) {
            // Keeps the address of the matching element and otherwise what was found before. It
            // points into the fixture's vector, which must not change while the pointer is in use.
            picture = candidate.name == name ? &candidate : picture;
        }
        ASSERT_NE(picture, nullptr);
        const std::string out = folder.file(std::string(name) + ".ppm");
        const ProgramRun run = runBmphost({"convert", folder.file(name), out, "--background", "#204060"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("transparent pixels composited over #204060"), std::string::npos) << run.out;
        EXPECT_EQ(decodePnmFile(out).pixels, compositedOver(*picture, background));
    }
}

TEST_F(PictureInputsTest, TheOtherFramesArePassedOverWithANote) {
    for (const char* name : {"animated.gif", "animated.webp"}) {
        SCOPED_TRACE(name);
        const ProgramRun run = runBmphost({"convert", folder.file(name), "null:"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The script saves the drawing and appends one more image, hence 2 frames.
        EXPECT_NE(run.out.find("  note       the first of 2 frames, the others left out\n"), std::string::npos) << run.out;
    }
}

// One way of shortening a peer picture, with what convert and info should then answer.
struct Cut {
    const char* name;
    double keep;         // of the file's length
    const char* reason;  // what bmphost says after "bmphost: IN: "
    int infoStatus;      // info reads the header alone: 0 when that is whole
};

TEST_F(PictureInputsTest, AFileCutShortIsRefusedWithItsReason) {
    const char* const webpFrames = "its frames cannot be told apart: the file is damaged or cut";
    // Some files appear twice because the place of the cut decides the reason: photo.jpg cut to
    // half ends in its image data, cut to a twentieth in its header. For libtiff only the start of
    // the message is given, as the rest is the library's own wording.
    const std::vector<Cut> cuts = {
        {"photo.jpg", 0.5, "the file ends inside its image data", 0},
        {"photo.jpg", 0.05, "the file ends inside its header", 1},
        {"progressive.jpg", 0.5, "the file ends inside its image data", 1},  // its scans are read at the start
        {"palette.gif", 0.9, "the file ends inside its first frame", 0},
        {"interlaced.gif", 0.9, "the file ends inside its first frame", 0},
        {"palette.gif", 0.5, "the file ends inside its header", 1},
        {"rgb.tif", 0.5, "libtiff: ", 1},  // its directory follows its pixels
        {"tiled.tif", 0.5, "libtiff: ", 1},
        {"lossless.webp", 0.5, "the file ends inside its image data", 0},
        {"lossy.webp", 0.5, "the file ends inside its image data", 0},
        {"animated.webp", 0.5, webpFrames, 1},
        {"alpha.pam", 0.5, "the file ends inside its pixel data", 0},
        {"gray.pam", 0.02, "the file ends inside its header", 1},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(std::string(cut.name) + " cut to " + std::to_string(cut.keep));
        const Bytes whole = readBytes(folder.file(cut.name));
        const std::string in = folder.file("cut-" + std::string(cut.name));
        // The product is cut down to a whole number of bytes. gray.pam has a header of 67 bytes
        // and 851 samples, 918 in all; 0.02 of that is 18.36, so 18 bytes remain and the file ends
        // within its HEIGHT line. keep must not exceed 1, or the range would run past the end.
        writeBytes(in, Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() * cut.keep)));
        for (const char* out : {"out.bmp", "out.png"}) {
            const ProgramRun run = runBmphost({"convert", in, folder.file(out)});
            EXPECT_EQ(run.status, 1);
            // Position 0 means the message opens standard error, with no other output before it;
            // text after the reason is allowed.
            EXPECT_EQ(run.err.find("bmphost: " + in + ": " + cut.reason), 0u) << run.err;
            // As no cut file may leave an output, the same two names can be used again for every
            // case.
            EXPECT_FALSE(fileExists(folder.file(out)));
        }
        const ProgramRun info = runBmphost({"info", in});
        EXPECT_EQ(info.status, cut.infoStatus) << info.err;
    }
}

// Ctrl-C while a picture is read, held for a BMP or passed on to a PNG: exit status 130, and
// nothing written.
TEST_F(PictureInputsTest, AnInterruptWhileReadingWritesNothing) {
    for (const char* name : {"photo.jpg", "interlaced.gif", "rgb.tif", "planes.tif", "lossy.webp", "alpha.pam"}) {
        for (const char* out : {"out.bmp", "out.png"}) {
            SCOPED_TRACE(std::string(name) + " to " + out);
            // The environment variable stands in for a key press, so the interruption comes at a
            // fixed row, well before the 23rd and last, and not at a moment that depends on
            // timing.
            const ProgramRun run =
                runBmphost({"convert", folder.file(name), folder.file(out)}, {{"BMPHOST_CANCEL_AT_ROW", "5"}});
            // 130 is 128 + 2, the shell's way of writing an end by SIGINT.
            EXPECT_EQ(run.status, 130);
            EXPECT_NE(run.err.find("bmphost: " + folder.file(name) + ": reading cancelled"), std::string::npos) << run.err;
            EXPECT_FALSE(fileExists(folder.file(out)));
        }
    }
}

// An animated GIF cut inside its second frame still has its first whole.
TEST_F(PictureInputsTest, AGifCutAfterItsFirstFrameGivesThatFrameWithANote) {
    const Bytes whole = readBytes(folder.file("animated.gif"));
    const std::string in = folder.file("cut.gif");
    // Taking the bytes from the end leaves the first frame untouched, since frames follow one
    // another in a GIF.
    writeBytes(in, Bytes(whole.begin(), whole.end() - 20));
    const ProgramRun run = runBmphost({"convert", in, folder.file("out.ppm")});
    // Success here, in contrast to palette.gif cut to 0.9 in the test above, where the first frame
    // itself is damaged.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  note       the first frame alone: what follows it is damaged (the file ends inside the "
                           "frames after its first)\n"),
              std::string::npos)
        << run.out;
    const PeerPicture* first = nullptr;
    for (const PeerPicture& picture : pictures) {
        first = picture.name == "animated.gif" ? &picture : first;
    }
    ASSERT_NE(first, nullptr);
    // The peer's pixels are those of the first frame as well, because the script goes to frame 0
    // before decoding.
    EXPECT_EQ(decodePnmFile(folder.file("out.ppm")).pixels, compositedOver(*first, {255, 255, 255}));
}

}  // namespace

#endif
