// --colors N and --dither: any picture reduced to an indexed one of at most N colours, close to
// the picture, written at the depth that N fits; a picture of no more colours kept exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

// Smooth gradients in all three channels: thousands of colours, as in a photo.
Picture gradient(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The divisors make each channel end at exactly 255: at width 160 the last x is 159,
            // and 159 * 255 / 159 is 255. Width and height must both be at least 2, or a divisor
            // is zero.
            picture.pixels.push_back(Rgb{static_cast<uint8_t>(x * 255 / (width - 1)),
                                         static_cast<uint8_t>(y * 255 / (height - 1)),
                                         static_cast<uint8_t>((x + y) * 255 / (width + height - 2))});
        }
    }
    return picture;
}

// Packs each colour into one 24-bit number, so that the set keeps one entry per distinct colour.
size_t coloursOf(const Picture& picture) {
    std::set<uint32_t> colours;
    for (const Rgb& c : picture.pixels) {
        colours.insert(static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b);
    }
    return colours.size();
}

// The mean difference per sample between two pictures of one size.
double meanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        sum += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
               std::abs(a.pixels[i].b - b.pixels[i].b);
    }
    return sum / (3.0 * a.pixels.size());
}

// One convert run on the photo, with the limits its output has to keep.
struct Reduction {
    std::vector<std::string> options;
    const char* out;
    size_t mostColours;
    uint16_t depth;  // BMP outputs; 0 for others
    uint32_t compression;
    double mostDifference;  // per sample, out of 255
};

TEST(ColourReductionTest, APhotoBecomesAnIndexedPictureOfAtMostNColours) {
    const Picture photo = gradient(160, 90);
    // With 256 colours or fewer the larger limits would hold without any reduction, and the test
    // would show nothing.
    ASSERT_GT(coloursOf(photo), 256u);
    // Where --dither stands without --colors, the limit expected is what the depth holds: 256, 16
    // or 2. The allowed difference grows as the colours get fewer, from 6 at 256 colours to 80 and
    // 128 at two.
    const std::vector<Reduction> reductions = {
        {{"--colors", "256", "--depth", "8", "--rle"}, "out.bmp", 256, 8, 1, 6},
        {{"--dither", "--depth", "8", "--rle"}, "out.bmp", 256, 8, 1, 6},
        {{"--colors", "16", "--depth", "4", "--rle"}, "out.bmp", 16, 4, 2, 16},
        {{"--depth", "4", "--dither"}, "out.bmp", 16, 4, 0, 24},
        {{"--colors", "2"}, "out.bmp", 2, 4, 0, 80},
        {{"--depth", "1", "--dither"}, "out.bmp", 2, 1, 0, 128},
        {{"--colors", "40"}, "out.png", 40, 0, 0, 10},
    };
    TempFolder folder;
    writeBytes(folder.file("photo.png"), pngOf(photo));
    for (const Reduction& reduction : reductions) {
        // Reads two options, so every row of the table needs at least that many.
        SCOPED_TRACE(reduction.options[0] + " " + reduction.options[1]);
        std::vector<std::string> args = {"convert", folder.file("photo.png"), folder.file(reduction.out)};
        args.insert(args.end(), reduction.options.begin(), reduction.options.end());
        const ProgramRun run = runBmphost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const Picture got = decodeFileByKind(folder.file(reduction.out));
        // Stops here when the output could not be decoded, since meanDifference uses the photo's
        // size to index both pictures.
        ASSERT_EQ(got.pixels.size(), photo.pixels.size());
        EXPECT_LE(coloursOf(got), reduction.mostColours);
        // One flat colour would pass the upper limit, so at least two are required; the rows with
        // a limit of 2 must therefore give exactly two.
        EXPECT_GE(coloursOf(got), 2u);
        EXPECT_LT(meanDifference(got, photo), reduction.mostDifference);
        if (reduction.depth != 0) {
            const BmpKind kind = bmpKindOf(readBytes(folder.file(reduction.out)));
            EXPECT_EQ(kind.depth, reduction.depth) << run.out;
            EXPECT_EQ(kind.compression, reduction.compression);
        }
    }
}

// The module counts a black entry in use once the table ends in black, so 15 colours without
// black are the most a 4-bit file keeps.
TEST(ColourReductionTest, APictureOfNoMoreColoursKeepsThemExactly) {
    TempFolder folder;
    for (int colours : {2, 5, 15}) {
        SCOPED_TRACE(colours);
        const Picture picture = testPicture(17, 9, colours);
        writeBytes(folder.file("in.png"), pngOf(picture));
        const ProgramRun run = runBmphost({"convert", folder.file("in.png"), folder.file("out.bmp"), "--colors", "16",
                                           "--depth", "4", "--dither"});
        ASSERT_EQ(run.status, 0) << run.err;
        // The pixels must be equal although --dither is given: a picture that already fits must
        // not be disturbed by it.
        EXPECT_EQ(decodeBmpFile(folder.file("out.bmp")).pixels, picture.pixels);
        EXPECT_EQ(bmpKindOf(readBytes(folder.file("out.bmp"))).depth, 4) << run.out;
    }
}

// A PNG, a PPM or a PAM (whose reader is that of every kind but PNG and PNM) is reduced as it
// is read, twice over, and its reduced rows saved from a scratch file, which the module's
// estimate of an RLE file reads too; a BMP is held whole, as the module hands it over. All make
// the same file of one picture.
TEST(ColourReductionTest, AFileReadTwiceOverGivesWhatTheHeldPictureGives) {
    const Picture photo = gradient(61, 47);
    const Picture few = testPicture(30, 20, 9);
    const Picture tall = gradient(330, 250);  // more than the module's 64 KiB a band
    const struct {
        const char* name;
        const Picture* picture;
        std::vector<std::string> options;
    } cases[] = {
        {"quantized", &photo, {"--colors", "16", "--depth", "8"}},
        {"quantized in the module's bands, RLE", &tall, {"--colors", "40", "--rle"}},
        {"dithered", &photo, {"--dither", "--depth", "4"}},
        {"black and white", &photo, {"--dither", "--depth", "1"}},
        {"kept exactly", &few, {"--colors", "12"}},
        {"too many to keep", &few, {"--colors", "4"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        TempFolder folder;
        writeBytes(folder.file("in.bmp"), bmpOf(*item.picture, 24));
        writeBytes(folder.file("in.png"), pngOf(*item.picture));
        writeBytes(folder.file("in.ppm"), pnmOf(*item.picture, '6'));
        writeBytes(folder.file("in.pam"), pamOf(*item.picture));
        for (const char* in : {"in.bmp", "in.png", "in.ppm", "in.pam"}) {
            std::vector<std::string> args = {"convert", "-q", folder.file(in), folder.file(std::string(in) + ".bmp")};
            args.insert(args.end(), item.options.begin(), item.options.end());
            const ProgramRun run = runBmphost(args);
            ASSERT_EQ(run.status, 0) << run.err;
        }
        EXPECT_EQ(readBytes(folder.file("in.png.bmp")), readBytes(folder.file("in.bmp.bmp")));
        EXPECT_EQ(readBytes(folder.file("in.ppm.bmp")), readBytes(folder.file("in.bmp.bmp")));
        EXPECT_EQ(readBytes(folder.file("in.pam.bmp")), readBytes(folder.file("in.bmp.bmp")));
    }
    // Through a pipe, the stream is copied for the second reading.
    TempFolder folder;
    writeBytes(folder.file("in.ppm"), pnmOf(photo, '6'));
    ASSERT_EQ(runBmphost({"convert", "-q", folder.file("in.ppm"), folder.file("file.bmp"), "--colors", "16"}).status, 0);
    const ProgramRun piped = runBmphostOn(folder.file("in.ppm"), {"convert", "-q", "-", folder.file("piped.bmp"), "--colors", "16"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(readBytes(folder.file("piped.bmp")), readBytes(folder.file("file.bmp")));
}

// Rows of eight colours far apart in turn, each pixel a few levels off its row's colour:
// hundreds of colours, which 16 hold closely, and no row like the next.
Picture noisyRows(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    uint32_t state = 2463534242u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const auto level = [&](int bit, int shift) { return static_cast<uint8_t>((y >> bit & 1) * 200 + 20 + (state >> shift) % 6); };
            picture.pixels.push_back(Rgb{level(0, 0), level(1, 8), level(2, 16)});
        }
    }
    return picture;
}

// The worst mean difference per sample of any row.
double worstRowDifference(const Picture& a, const Picture& b) {
    double worst = 0;
    for (int y = 0; y < a.height; ++y) {
        Picture rowA;
        Picture rowB;
        rowA.pixels.assign(a.pixels.begin() + y * a.width, a.pixels.begin() + (y + 1) * a.width);
        rowB.pixels.assign(b.pixels.begin() + y * b.width, b.pixels.begin() + (y + 1) * b.width);
        worst = std::max(worst, meanDifference(rowA, rowB));
    }
    return worst;
}

// The reduction takes a picture in bands of whole rows of at most 2^24 pixels, or one row when
// a row is longer. The margin is lowered here through BMPHOST_COLOUR_BAND_PIXELS, as pictures
// of 2^24 pixels take too long under the sanitizers. At the margin, a row across it and rows
// longer than a band, every row comes out in its place, whether the picture is held (a BMP) or
// read band by band twice over (PNG and PPM, each with its own bands): colours kept exactly,
// or quantized to one palette alike.
TEST(ColourReductionTest, PicturesAtTheBandMarginKeepEveryRowInPlace) {
    const int band = 1024;
    const Environment lowered = {{"BMPHOST_COLOUR_BAND_PIXELS", std::to_string(band)}};
    const struct {
        const char* name;
        int width;
        int height;
    } shapes[] = {
        {"exactly one band", 32, 32},
        {"a row across", 32, 33},
        {"rows longer than a band", band + 1, 3},
    };
    for (const auto& shape : shapes) {
        for (bool exact : {true, false}) {
            SCOPED_TRACE(std::string(shape.name) + (exact ? ", colours kept" : ", quantized"));
            const Picture picture =
                exact ? testPicture(shape.width, shape.height, 200) : noisyRows(shape.width, shape.height);
            ASSERT_EQ(coloursOf(picture) > 256, !exact);
            TempFolder folder;
            writeBytes(folder.file("in.bmp"), bmpOf(picture, 24));
            writeBytes(folder.file("in.png"), pngOf(picture));
            writeBytes(folder.file("in.ppm"), pnmOf(picture, '6'));
            for (const char* in : {"in.bmp", "in.png", "in.ppm"}) {
                const ProgramRun run = runBmphost({"convert", "-q", folder.file(in), folder.file(std::string(in) + ".bmp"),
                                                   "--colors", exact ? "256" : "16"},
                                                  lowered);
                ASSERT_EQ(run.status, 0) << run.err;
            }
            const Bytes held = readBytes(folder.file("in.bmp.bmp"));
            EXPECT_EQ(readBytes(folder.file("in.png.bmp")), held);
            EXPECT_EQ(readBytes(folder.file("in.ppm.bmp")), held);
            const Picture got = decodeBmpFile(folder.file("in.ppm.bmp"));
            ASSERT_EQ(got.pixels.size(), picture.pixels.size());
            if (exact) {
                EXPECT_EQ(got.pixels, picture.pixels);
            } else {
                EXPECT_LT(worstRowDifference(got, picture), 8);  // a row out of place is 66 off or more
            }
        }
    }
}

// Options that contradict each other or lie out of range end with status 2, unlike an input that
// cannot be converted, which ends with 1 in the convert tests.
TEST(ColourReductionTest, ReductionsThatCannotBeCarriedOutAreRefused) {
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {{"--colors", "1"}, "--colors takes 2 to 256"},
        {{"--colors", "257"}, "--colors takes 2 to 256"},
        {{"--colors", "many"}, "--colors takes 2 to 256"},
        {{"--colors", "100", "--depth", "4"}, "--colors 100 does not fit --depth 4, which holds 16"},
        {{"--colors", "8", "--mode", "rgb"}, "--colors and --dither make an indexed image"},
    };
    TempFolder folder;
    writeBytes(folder.file("in.png"), pngOf(testPicture(4, 4, 3)));
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.second);
        std::vector<std::string> args = {"convert", folder.file("in.png"), folder.file("out.bmp")};
        args.insert(args.end(), bad.first.begin(), bad.first.end());
        const ProgramRun run = runBmphost(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(bad.second), std::string::npos) << run.err;
    }
    // A PGM file has no palette, so --dither has nothing to act on there; the same input is used,
    // and only the output and the option differ.
    const ProgramRun gray = runBmphost({"convert", folder.file("in.png"), folder.file("out.pgm"), "--dither"});
    EXPECT_EQ(gray.status, 2);
    EXPECT_NE(gray.err.find("holds none"), std::string::npos) << gray.err;
    // The cases share one folder and one output name and nothing deletes the file, so a single
    // check at the end covers them all.
    EXPECT_FALSE(fileExists(folder.file("out.bmp")));
}

}  // namespace
