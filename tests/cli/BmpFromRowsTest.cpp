// A BMP is saved from rows that bmphost keeps in a scratch file, never from a held image: a
// PNG's, a PNM or PAM file's (as every kind's but PNG's, through its row reader) or the
// module's own rows of a BMP, brought to the mode asked for. The
// pictures here span several of the module's bands (64 KiB each), which it asks for from the
// bottom of the image up, for an RLE file twice. What the module saves is compared with the
// same picture passed to a PPM, PGM or PBM, which never goes through the scratch file.
#include <gtest/gtest.h>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

TEST(BmpFromRowsTest, EveryRowReachesTheModuleInItsPlace) {
    // 300 columns: 900 bytes a 24-bit row, 38 a bitmap row, whose last byte is half used.
    const Picture picture = testPicture(300, 240, 200);
    const struct {
        const char* name;
        std::vector<std::string> mode;
        std::vector<std::string> bmpOptions;
        const char* passedTo;  // the band conversion that gives the same pixels
    } modes[] = {
        {"rgb", {}, {}, "ppm"},
        {"gray, RLE8", {"--mode", "gray"}, {"--rle"}, "pgm"},
        {"bitmap", {"--mode", "bitmap"}, {}, "pbm"},
    };
    TempFolder folder;
    writeBytes(folder.file("in.bmp"), bmpOf(picture, 24));
    writeBytes(folder.file("in.png"), pngOf(picture));
    writeBytes(folder.file("in.ppm"), pnmOf(picture, '6'));
    writeBytes(folder.file("in.pam"), pamOf(picture));
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        std::vector<std::string> passing = {"convert", "-q", folder.file("in.ppm"), folder.file("passed")};
        passing.insert(passing.end(), mode.mode.begin(), mode.mode.end());
        passing[3] = std::string(mode.passedTo) + ":" + passing[3];
        ASSERT_EQ(runBmphost(passing).status, 0);
        const Picture expected = decodePnmFile(folder.file("passed"));
        ASSERT_EQ(expected.pixels.size(), picture.pixels.size());
        for (const char* in : {"in.bmp", "in.png", "in.ppm", "in.pam", "-"}) {
            SCOPED_TRACE(in);
            std::vector<std::string> args = {"convert", "-q", in, folder.file("out.bmp")};
            args.insert(args.end(), mode.mode.begin(), mode.mode.end());
            args.insert(args.end(), mode.bmpOptions.begin(), mode.bmpOptions.end());
            ProgramRun run;
            if (std::string(in) == "-") {
                run = runBmphostOn(folder.file("in.ppm"), args);
            } else {
                args[2] = folder.file(in);
                run = runBmphost(args);
            }
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(decodeBmpFile(folder.file("out.bmp")).pixels, expected.pixels);
        }
    }
}

}  // namespace
