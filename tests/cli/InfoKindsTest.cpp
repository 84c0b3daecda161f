// bmphost info on every kind it reads: the fields in --format's line, in JSON and in text, and
// standard input read as any file. The JPEG, GIF, TIFF, WebP and PAM pictures come from the
// peers, so these run natively only.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliFiles.h"
#include "PeerPictures.h"
#include "PngFixtures.h"
#include "RunProgram.h"

namespace {

// Checks that info reports the same kinds of fields through --format, --json and plain text for
// many picture formats. The fixture fills a fresh folder with pictures made by other programs
// before each test, and tests add a few built in memory or name files that do not exist. Each test
// then runs bmphost on paths in that folder and compares standard output with the exact text or
// JSON expected.
class InfoKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty result means the pictures could not be made. ASSERT in SetUp keeps the test's
        // body from running, so the failure shows its own error and not a row of missing files.
        std::string error;
        ASSERT_FALSE(writePeerPictures(folder, &error).empty()) << error;
    }

    TempFolder folder;
};

TEST_F(InfoKindsTest, TheFormatLineGivesEachKindsFields) {
    PngFixture palette;
    palette.width = 4;
    palette.height = 2;
    palette.colourType = 3;
    palette.depth = 2;
    // Two rows of four palette indexes; at 2 bits a sample they can run from 0 to 3, matching the
    // four colours below.
    palette.samples = {0, 1, 2, 3, 3, 2, 1, 0};
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    palette.pixelsPerMetre = 3937;  // 100 dpi
    // The PNG carries a .bmp name on purpose: its line must say PNG, so the kind has to come from
    // the content.
    writeBytes(folder.file("misnamed.bmp"), pngFileOf(palette));
    writeBytes(folder.file("plain.pgm"), pnmOf(testPicture(5, 3, 4, true), '2'));
    writeBytes(folder.file("win.bmp"), bmpOf(testPicture(16, 5, 16), 4, 40, 2, 3780));
    // kind width height depth palette mode frames dpi compression or form
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"photo.jpg", "JPEG 37 23 24 0 rgb 1 150 sequential"},
        {"gray.jpg", "JPEG 37 23 8 0 gray 1 72 sequential"},
        {"cmyk.jpg", "JPEG 37 23 32 0 rgb 1 72 sequential"},
        {"progressive.jpg", "JPEG 37 23 24 0 rgb 1 300 progressive"},
        {"animated.gif", "GIF 37 23 3 8 indexed 2 72 GIF87a"},
        {"interlaced.gif", "GIF 37 23 3 8 indexed 1 72 GIF87a, interlaced"},
        {"bilevel.tif", "TIFF 37 23 1 0 bitmap 1 200 uncompressed"},
        {"gray.tif", "TIFF 37 23 8 0 gray 1 72 LZW"},
        {"palette.tif", "TIFF 37 23 8 256 indexed 1 72 uncompressed"},
        {"tiled.tif", "TIFF 37 23 24 0 rgb 1 72 AdobeDeflate, tiled"},
        {"alpha.webp", "WebP 37 23 32 0 rgb 1 72 lossless"},
        {"lossy.webp", "WebP 37 23 24 0 rgb 1 72 lossy"},
        {"animated.webp", "WebP 37 23 32 0 rgb 2 72 animated"},
        {"alpha.pam", "PAM 37 23 32 0 rgb 1 72 P7, maximum sample 255, RGB_ALPHA"},
        {"bilevel.pam", "PAM 37 23 8 0 bitmap 1 72 P7, maximum sample 1, BLACKANDWHITE"},
        {"misnamed.bmp", "PNG 4 2 2 4 indexed 1 100 not interlaced"},
        {"plain.pgm", "PGM 5 3 8 0 gray 1 72 P2, plain, maximum sample 255"},
        {"win.bmp", "BMP 16 5 4 16 indexed 1 96 RLE4"},
    };
    // The doubled backslash hands bmphost a backslash and an n, which it turns into the newline
    // itself. Without it the files' lines would run together, as the format adds none.
    std::vector<std::string> args = {"info", "--format", "%k %w %h %d %p %m %n %x %c\\n"};
    std::string expected;
    // Arguments and expected lines are built in the same pass, so the output must keep the order
    // of the arguments. For the GIFs, depth 3 goes with 2 to the power 3 = 8 palette entries.
    for (const auto& item : cases) {
        args.push_back(folder.file(item.first));
        expected += item.second + "\n";
    }
    const ProgramRun run = runBmphost(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
}

TEST_F(InfoKindsTest, TheFormatsOtherEscapes) {
    const std::string photo = folder.file("photo.jpg");
    // After C++ unescaping, bmphost receives %f\t%b%%\\%y: the path, a tab, the length in bytes, a
    // percent sign, one backslash and the resolution, 150.
    const ProgramRun run = runBmphost({"info", "--format", "%f\\t%b%%\\\\%y", photo, folder.file("none.gif")});
    EXPECT_EQ(run.status, 1);
    // Exact equality shows that the missing second file adds nothing to standard output and that
    // no newline is put after the last field.
    EXPECT_EQ(run.out, photo + "\t" + std::to_string(readBytes(photo).size()) + "%\\150");
    EXPECT_NE(run.err.find("bmphost: " + folder.file("none.gif") + ": cannot open it"), std::string::npos) << run.err;
}

TEST_F(InfoKindsTest, JsonHoldsTheSameFields) {
    const std::string gif = folder.file("animated.gif");
    const ProgramRun run = runBmphost({"info", "--json", gif});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json files = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(files.is_array()) << run.out;
    // The file states no resolution, so 72 is the host's default and inFile is false; a file that
    // does state 72 would differ only there.
    const nlohmann::json expected = {
        {"file", gif}, {"kind", "GIF"}, {"form", "GIF87a"}, {"width", 37}, {"height", 23}, {"depth", 3},
        {"samples", "palette"}, {"bitsPerSample", 3}, {"paletteEntries", 8},
        {"resolution", {{"dpiX", 72}, {"dpiY", 72}, {"inFile", false}}}, {"frames", 2},
        {"fileBytes", readBytes(gif).size()}, {"opensAs", "indexed"}};
    // array() wraps the object explicitly, since braces around a single json value may be taken as
    // a copy of it instead of an array.
    EXPECT_EQ(files, nlohmann::json::array({expected})) << files.dump(2);
}

// The text form, of a picture read from standard input: named "-", its length counted.
TEST_F(InfoKindsTest, StandardInputIsReadAsAnyFile) {
    const std::string photo = folder.file("photo.jpg");
    // The photo's path is what the helper feeds to standard input; bmphost itself sees only "-",
    // so it cannot get the length from a name.
    const ProgramRun run = runBmphostOn(photo, {"info", "-"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "-\n"
                       "  kind         JPEG, sequential\n"
                       "  size         37 x 23\n"
                       "  depth        24 bits, YCbCr, 8 bits a sample\n"
                       "  palette      none\n"
                       "  resolution   150 x 150 dpi\n"
                       "  file         " + std::to_string(readBytes(photo).size()) + " bytes\n"
                       "  opens as     rgb image\n");
}

}  // namespace

#endif
