// PNG through bmphost as a process: what a file holds is kept on the way in (palettes, 1-bit
// gray as a bitmap, 2-, 4- and 16-bit samples, the resolution) and on the way out (palette
// files of the fewest bits, 1-bit and 8-bit gray, pHYs), transparency is composited over the
// background asked for with a note, the compression level is the one asked for, and damaged
// or cut files are refused with a reason, never crash or hang.
#include <gtest/gtest.h>

#include <cmath>

#include "CliFiles.h"
#include "PngFixtures.h"
#include "RunProgram.h"

namespace {

// Runs bmphost on small generated files and compares its exit status, report, messages and decoded
// output with values worked out here. For reading, the helpers turn a Picture into PNG samples
// together with the pixels expected back, readings() lines these up as rows, and pngFileOf makes
// the bytes. For writing, BMP inputs go in, and pngHeaderOf and decodePngFile inspect the PNG that
// comes out. The damage tests start from a good file and cut or alter its bytes. The alpha cases
// rest on the rounded blend below: sample 100 at alpha 128 over 255 gives (12800 + 32385 + 127) /
// 255 = 177.
uint8_t over(uint8_t sample, uint8_t alpha, uint8_t background) {
    return static_cast<uint8_t>((sample * alpha + background * (255 - alpha) + 127) / 255);
}

// A palette file of the picture's colours at `depth` bits.
PngFixture paletteFixture(const Picture& picture, int depth) {
    // Palette entries stand in the order their colours first appear, found by a linear search that
    // is fine for these small pictures. The caller must pick a depth that holds them: 12 colours
    // need 4 bits, since nothing here checks that an index fits.
    PngFixture f;
    f.width = picture.width;
    f.height = picture.height;
    f.colourType = 3;
    f.depth = depth;
    for (const Rgb& c : picture.pixels) {
        size_t index = 0;
        while (index < f.palette.size() && !(f.palette[index] == c)) {
            ++index;
        }
        if (index == f.palette.size()) {
            f.palette.push_back(c);
        }
        f.samples.push_back(static_cast<uint16_t>(index));
    }
    return f;
}

// A gray file whose samples run through every level of `depth` bits.
PngFixture grayRamp(int width, int height, int depth, Picture* expected) {
    // The expected pixels are appended, so the picture passed in must start empty.
    PngFixture f;
    f.width = width;
    f.height = height;
    f.colourType = 0;
    f.depth = depth;
    const int top = (1 << depth) - 1;
    expected->width = width;
    expected->height = height;
    for (int i = 0; i < width * height; ++i) {
        // Seven shares no factor with a power of two, so successive samples visit all the levels
        // before one repeats within a row, and i / width shifts the pattern by one more on each
        // row. At 4 bits and width 13, i = 15 gives (105 + 1) % 16 = 10.
        const int level = (i * 7 + i / width) % (top + 1);
        f.samples.push_back(static_cast<uint16_t>(level));
        // The division is exact for 1, 2, 4 and 8 bits, because 1, 3, 15 and 255 all divide 255.
        // Level 10 of 15 becomes 170, and level 1 of 3 becomes 85, so the expected value does not
        // depend on how a reader rounds.
        const uint8_t shown = static_cast<uint8_t>(level * 255 / top);
        expected->pixels.push_back(Rgb{shown, shown, shown});
    }
    return f;
}

// Colour (or gray) samples with an alpha after them, of a picture whose alpha steps through
// 0, 128, 255 and a few between; `expected` over `background`.
PngFixture withAlpha(const Picture& picture, bool gray, Rgb background, Picture* expected) {
    PngFixture f;
    f.width = picture.width;
    f.height = picture.height;
    f.colourType = gray ? 4 : 6;
    *expected = picture;
    const uint8_t alphas[] = {0, 128, 255, 255, 37, 200};
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const Rgb& c = picture.pixels[i];
        // The alphas repeat every six pixels whatever the picture's width, so a picture of six or
        // more pixels meets all of them, fully transparent and fully opaque included.
        const uint8_t alpha = alphas[i % 6];
        if (gray) {
            f.samples.insert(f.samples.end(), {c.r, alpha});
            // The one gray sample is blended with each background channel separately, so a
            // coloured background makes the result coloured. Gray 100 at alpha 128 over pure red
            // becomes (177, 50, 50), which is why the row over red expects an rgb image while the
            // one over white stays gray.
            expected->pixels[i] = Rgb{over(c.r, alpha, background.r), over(c.r, alpha, background.g),
                                      over(c.r, alpha, background.b)};
        } else {
            f.samples.insert(f.samples.end(), {c.r, c.g, c.b, alpha});
            expected->pixels[i] = Rgb{over(c.r, alpha, background.r), over(c.g, alpha, background.g),
                                      over(c.b, alpha, background.b)};
        }
    }
    return f;
}

// Makes samples that do not all sit exactly on an 8-bit level, so that reading them back tests
// rounding and not just dropping the low byte. The offset of 128 is the largest that still rounds
// down, as one level is 257 wide: 254 becomes 65278 + 128 = 65406, and 65406 / 257 is about
// 254.498. Level 255 gets no offset, because 65535 + 128 would wrap round to 127 in 16 bits.
PngFixture sixteenBits(const Picture& picture, bool gray) {
    PngFixture f;
    f.width = picture.width;
    f.height = picture.height;
    f.colourType = gray ? 0 : 2;
    f.depth = 16;
    for (const Rgb& c : picture.pixels) {
        // level × 257 is the 16-bit sample of that 8-bit level; 128 more still rounds to it.
        f.samples.push_back(static_cast<uint16_t>(c.r * 257 + (c.r < 255 ? 128 : 0)));
        if (!gray) {
            // Green and blue stay exact multiples of 257, so an rgb pixel mixes an offset sample
            // with exact ones.
            f.samples.push_back(static_cast<uint16_t>(c.g * 257));
            f.samples.push_back(static_cast<uint16_t>(c.b * 257));
        }
    }
    return f;
}

// Leaves depth at the fixture's default of 8 bits, so samples are the picture's bytes unchanged,
// three to a pixel.
PngFixture rgbFixture(const Picture& picture) {
    PngFixture f;
    f.width = picture.width;
    f.height = picture.height;
    f.colourType = 2;
    for (const Rgb& c : picture.pixels) {
        f.samples.insert(f.samples.end(), {c.r, c.g, c.b});
    }
    return f;
}

// One conversion from PNG and what must come of it. The extension of output chooses the kind of
// file written, and also how the test decodes it again; options are added after the two file
// names.
struct Reading {
    const char* name;
    PngFixture file;
    const char* output;
    std::vector<std::string> options;
    const char* image;    // the report's "image" line
    Picture expected;
    const char* written;  // BMP outputs: the kind; else empty
    const char* note;     // empty: none
};

std::vector<Reading> readings() {
    const Picture twelve = testPicture(11, 6, 12);
    const Picture four = testPicture(9, 5, 4);
    const Picture two = testPicture(10, 3, 2);
    const Picture bits = blackAndWhitePicture(19, 5);
    const Picture levels = testPicture(10, 5, 9, true);
    const Picture colours = testPicture(7, 6, 30);
    const Rgb white = {255, 255, 255};
    const Rgb red = {255, 0, 0};
    const Rgb dark = {0x10, 0x20, 0x30};

    // Built as a palette file first to get one index per pixel. Those indexes follow the order of
    // first appearance, so index 0 may be white or black, and the loop below has to translate them
    // by colour. It reads the palette, which is why the palette is cleared after the loop and not
    // before.
    PngFixture oneBitGray = paletteFixture(bits, 1);
    oneBitGray.colourType = 0;
    for (uint16_t& sample : oneBitGray.samples) {
        sample = oneBitGray.palette[sample] == Rgb{0, 0, 0} ? 0 : 1;  // PNG's 1-bit gray: 0 is black
    }
    oneBitGray.palette.clear();

    Picture ramp2, ramp4;
    PngFixture gray2 = grayRamp(13, 4, 2, &ramp2);
    PngFixture gray4 = grayRamp(13, 4, 4, &ramp4);
    Picture overWhite, overRed, rgbaOverDark;
    PngFixture grayAlpha = withAlpha(levels, true, white, &overWhite);
    PngFixture grayAlphaRed = withAlpha(levels, true, red, &overRed);
    PngFixture rgba = withAlpha(colours, false, dark, &rgbaOverDark);

    PngFixture paletteAlpha = paletteFixture(twelve, 4);
    // Three alphas for twelve entries: in PNG a tRNS chunk may be shorter than the palette, and
    // the entries past its end are opaque. The expected picture below follows that rule by taking
    // 255 for index 3 and up.
    paletteAlpha.paletteAlpha = {0, 255, 128};
    Picture paletteOverWhite = twelve;
    for (size_t i = 0; i < twelve.pixels.size(); ++i) {
        const uint16_t index = paletteAlpha.samples[i];
        const uint8_t alpha = index < 3 ? paletteAlpha.paletteAlpha[index] : 255;
        const Rgb& c = twelve.pixels[i];
        paletteOverWhite.pixels[i] = Rgb{over(c.r, alpha, 255), over(c.g, alpha, 255), over(c.b, alpha, 255)};
    }

    Picture rampTransparent;
    PngFixture grayKey = grayRamp(13, 4, 4, &rampTransparent);
    // A transparent gray level is all or nothing: pixels at exactly level 5 become the background,
    // with no blending, and the others keep their gray. The ramp does reach that level, first at i
    // = 3, where 21 % 16 = 5; without such a pixel the row would expect neither a note nor an rgb
    // image.
    grayKey.transparentGray = 5;
    for (size_t i = 0; i < grayKey.samples.size(); ++i) {
        if (grayKey.samples[i] == 5) {
            rampTransparent.pixels[i] = red;
        }
    }

    // The same samples as the plain rgb file, with the interlaced flag set, so the expected
    // picture stays the same and any difference comes from the order in which the rows are stored.
    PngFixture interlaced = rgbFixture(colours);
    interlaced.interlaced = true;
    Picture opaqueOverWhite;
    PngFixture opaque = withAlpha(colours, false, white, &opaqueOverWhite);
    // Each pixel has four samples with the alpha last, hence the start at 3 and the step of 4. At
    // alpha 255 the blend returns the sample itself, so this row expects the original colours, and
    // no note although the file has an alpha channel.
    for (size_t i = 3; i < opaque.samples.size(); i += 4) {
        opaque.samples[i] = 255;
    }

    // Options are written in several ways on purpose of coverage: a value as its own argument or
    // after an equals sign, with or without the leading #, in upper or lower case. The note
    // expected is always in lower case with the #.
    return {
        {"4-bit palette", paletteFixture(twelve, 4), "out.bmp", {}, "indexed, 11 x 6", twelve, "Windows 4-bit", ""},
        {"2-bit palette", paletteFixture(four, 2), "out.bmp", {}, "indexed, 9 x 5", four, "Windows 4-bit", ""},
        {"1-bit palette", paletteFixture(two, 1), "out.png", {}, "indexed, 10 x 3", two, "", ""},
        {"8-bit palette", paletteFixture(colours, 8), "out.bmp", {"--depth", "8"}, "indexed, 7 x 6", colours,
         "Windows 8-bit", ""},
        {"1-bit gray is a bitmap", oneBitGray, "out.bmp", {}, "bitmap, 19 x 5", bits, "Windows 1-bit", ""},
        {"2-bit gray", gray2, "out.pgm", {}, "gray, 13 x 4", ramp2, "", ""},
        {"4-bit gray", gray4, "out.bmp", {}, "gray, 13 x 4", ramp4, "Windows 8-bit", ""},
        {"16-bit gray", sixteenBits(levels, true), "out.pgm", {}, "gray, 10 x 5", levels, "", ""},
        {"16-bit rgb", sixteenBits(colours, false), "out.ppm", {}, "rgb, 7 x 6", colours, "", ""},
        {"interlaced rgb", interlaced, "out.ppm", {}, "rgb, 7 x 6", colours, "", ""},
        {"gray and alpha over white", grayAlpha, "out.pgm", {}, "gray, 10 x 5", overWhite, "",
         "transparent pixels composited over #ffffff (--background)"},
        {"gray and alpha over red", grayAlphaRed, "out.bmp", {"--background", "#FF0000"}, "rgb, 10 x 5", overRed,
         "Windows 24-bit", "transparent pixels composited over #ff0000 (--background)"},
        {"rgba over a colour", rgba, "out.ppm", {"--background=102030"}, "rgb, 7 x 6", rgbaOverDark, "",
         "transparent pixels composited over #102030 (--background)"},
        {"palette with alpha", paletteAlpha, "out.bmp", {}, "indexed, 11 x 6", paletteOverWhite, "Windows 4-bit",
         "transparent pixels composited over #ffffff (--background)"},
        {"gray with a transparent level", grayKey, "out.ppm", {"--background", "#ff0000"}, "rgb, 13 x 4",
         rampTransparent, "", "transparent pixels composited over #ff0000 (--background)"},
        {"an alpha channel that is opaque everywhere", opaque, "out.ppm", {}, "rgb, 7 x 6", colours, "", ""},
    };
}

TEST(PngTest, ReadingKeepsWhatThePictureHolds) {
    for (const Reading& item : readings()) {
        SCOPED_TRACE(item.name);
        TempFolder folder;
        const std::string in = folder.file("in.png");
        const std::string out = folder.file(item.output);
        writeBytes(in, pngFileOf(item.file));
        std::vector<std::string> args = {"convert", in, out};
        args.insert(args.end(), item.options.begin(), item.options.end());
        const ProgramRun run = runBmphost(args);
        // A failed ASSERT leaves the whole test, not just this row, so later rows are not tried.
        // The checks after it need the report and the output file of a run that succeeded.
        ASSERT_EQ(run.status, 0) << run.err;
        // Notes about transparency belong to the report on standard output. Standard error must
        // stay empty, so a libpng warning about a fixture would fail its row.
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(reportValue(run.out, "image"), item.image) << run.out;
        EXPECT_EQ(reportValue(run.out, "written"), item.written) << run.out;
        // The first note is the one about IN.
        EXPECT_EQ(reportValue(run.out, "note"), item.note) << run.out;
        const Picture got = decodeFileByKind(out);
        EXPECT_EQ(got.width, item.expected.width);
        EXPECT_EQ(got.height, item.expected.height);
        EXPECT_EQ(got.pixels, item.expected.pixels);
    }
}

// One conversion from BMP to PNG. The last three fields are compared with the header of the PNG
// written; colour types are PNG's own numbers, and paletteEntries is 0 where no palette is
// expected.
struct Writing {
    const char* name;
    Bytes input;  // a BMP
    std::vector<std::string> options;
    int depth;
    int colourType;
    int paletteEntries;
};

TEST(PngTest, WritingKeepsWhatTheImageHolds) {
    const Picture three = testPicture(9, 5, 3);
    const Picture twelve = testPicture(11, 6, 12);
    const Picture many = testPicture(21, 7, 40);
    const Picture bits = blackAndWhitePicture(19, 5);
    const Picture levels = testPicture(10, 5, 9, true);
    // The picture travels beside its row because the row holds just the encoded BMP, and the
    // pixels are compared at the end. The expected depth follows the number of colours, not the
    // BMP's depth: 3 entries need 2 bits, 12 fit in 4 even from an 8-bit BMP, and 40 need 8
    // because 4 bits hold 16. The nine gray levels show the choice of mode: 8-bit gray by default,
    // a 4-bit palette when indexed is asked for.
    const std::vector<std::pair<Picture, Writing>> cases = {
        {three, {"3 entries in 2 bits", bmpOf(three, 4), {}, 2, 3, 3}},
        {twelve, {"12 entries in 4 bits", bmpOf(twelve, 8), {}, 4, 3, 12}},
        {many, {"40 entries in 8 bits", bmpOf(many, 8), {}, 8, 3, 40}},
        {bits, {"a bitmap as 1-bit gray", bmpOf(bits, 1), {}, 1, 0, 0}},
        {levels, {"gray as 8-bit gray", bmpOf(levels, 8), {"--mode", "gray"}, 8, 0, 0}},
        {levels, {"a gray palette as 8-bit gray", bmpOf(levels, 8), {}, 8, 0, 0}},
        {levels, {"a gray palette asked to stay indexed", bmpOf(levels, 8), {"--mode", "indexed"}, 4, 3, 9}},
        {many, {"rgb as 8-bit rgb", bmpOf(many, 24), {}, 8, 2, 0}},
    };
    for (const auto& item : cases) {
        const Writing& writing = item.second;
        SCOPED_TRACE(writing.name);
        TempFolder folder;
        const std::string in = folder.file("in.bmp");
        const std::string out = folder.file("out.png");
        writeBytes(in, writing.input);
        std::vector<std::string> args = {"convert", in, out};
        args.insert(args.end(), writing.options.begin(), writing.options.end());
        const ProgramRun run = runBmphost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // The header shows how the picture was stored and the decoded pixels show that nothing was
        // lost; either check alone could pass with the other wrong.
        const PngHeader header = pngHeaderOf(readBytes(out));
        EXPECT_EQ(header.depth, writing.depth);
        EXPECT_EQ(header.colourType, writing.colourType);
        EXPECT_EQ(header.paletteEntries, writing.paletteEntries);
        EXPECT_EQ(decodePngFile(out).pixels, item.first.pixels);
    }
}

TEST(PngTest, TheResolutionTravelsBothWays) {
    TempFolder folder;
    const Picture picture = testPicture(6, 4, 5);
    // 300 dpi is 11811 pixels per metre; the PNG holds the resolution the BMP opens with.
    const std::string bmp = folder.file("in.bmp");
    writeBytes(bmp, bmpOf(picture, 24, 40, 0, 11811));
    const std::string png = folder.file("out.png");
    ASSERT_EQ(runBmphost({"convert", bmp, png}).status, 0);
    const std::string opened = reportValue(runBmphost({"info", bmp}).out, "resolution");
    // std::stod reads the number at the start of the text and stops at the first character that
    // does not belong to it, so the horizontal resolution is the one compared.
    const double dotsPerInch = std::stod(opened);
    EXPECT_NEAR(dotsPerInch, 300.0, 0.2) << opened;
    // The expected value comes from the resolution bmphost reports, not from 11811, since the host
    // may hold 300 dpi slightly rounded. An inch is 0.0254 metres: 300 / 0.0254 = 11811.02, which
    // rounds to 11811, while 299.9 would give 11807.
    EXPECT_EQ(pngHeaderOf(readBytes(png)).pixelsPerMetreX, std::lround(dotsPerInch / 0.0254));

    PngFixture fixture = rgbFixture(picture);
    fixture.pixelsPerMetre = 11811;
    const std::string in = folder.file("in.png");
    writeBytes(in, pngFileOf(fixture));
    const std::string back = folder.file("back.bmp");
    ASSERT_EQ(runBmphost({"convert", in, back}).status, 0);
    const ProgramRun info = runBmphost({"info", back});
    EXPECT_EQ(reportValue(info.out, "resolution"), "300 x 300 dpi") << info.out;

    // A BMP without one opens at the host's 72 dpi, which the PNG then holds: 2835 per metre.
    writeBytes(bmp, bmpOf(picture, 24));
    ASSERT_EQ(runBmphost({"convert", bmp, png}).status, 0);
    EXPECT_EQ(pngHeaderOf(readBytes(png)).pixelsPerMetreX, 2835);

    // A PNG without one stays without one, with or without pHYs in the file before.
    fixture.pixelsPerMetre = 0;
    writeBytes(in, pngFileOf(fixture));
    // out.png still holds the 2835 per metre written just above, so this step must stay after that
    // one. It shows that overwriting a file does not carry its old pHYs over, while new.png covers
    // a file that did not exist.
    for (const std::string& out : {png, folder.file("new.png")}) {
        ASSERT_EQ(runBmphost({"convert", in, out}).status, 0);
        EXPECT_EQ(pngHeaderOf(readBytes(out)).pixelsPerMetreX, -1);
    }
}

TEST(PngTest, TheCompressionLevelIsSevenUnlessAskedFor) {
    TempFolder folder;
    const Picture picture = testPicture(64, 32, 40);
    const std::string in = folder.file("in.bmp");
    writeBytes(in, bmpOf(picture, 24));
    // zlib's header tells the level band: 0 for levels 0 and 1, 1 for 2 to 5, 2 for 6, 3 for 7 to 9.
    for (const auto& item : std::vector<std::pair<std::vector<std::string>, int>>{
             {{}, 3}, {{"--png-level", "1"}, 0}, {{"--png-level", "4"}, 1}, {{"--png-level", "6"}, 2},
             {{"--png-level=9"}, 3}}) {
        // The expected band labels the case, so the default and level 9 both show as 3. The header
        // records the band alone and not the exact level.
        SCOPED_TRACE(item.second);
        const std::string out = folder.file("out.png");
        std::vector<std::string> args = {"convert", in, out};
        args.insert(args.end(), item.first.begin(), item.first.end());
        ASSERT_EQ(runBmphost(args).status, 0);
        EXPECT_EQ(pngHeaderOf(readBytes(out)).compressionLevel, item.second);
        EXPECT_EQ(decodePngFile(out).pixels, picture.pixels);
    }
    // Ten is the first value past the range. Status 2 marks a command line that is refused, as
    // against status 1 for a file that cannot be read.
    const ProgramRun wrong = runBmphost({"convert", in, folder.file("out.png"), "--png-level", "10"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("--png-level takes 0 to 9"), std::string::npos) << wrong.err;
}

// The IHDR of the file with its width changed, its CRC made right.
Bytes withWidth(Bytes file, uint32_t width) {
    // The width starts at byte 16, after the 8-byte signature and the chunk's 4-byte length and
    // 4-byte type, and is stored with its highest byte first. 40000 is 0x9C40, so the four bytes
    // become 00 00 9C 40.
    for (int k = 0; k < 4; ++k) {
        file[16 + k] = static_cast<uint8_t>(width >> (24 - 8 * k));
    }
    // Recomputing the CRC is the same as flipping nothing: flip one byte twice.
    return withChunkChanged(withChunkChanged(file, "IHDR", false, 0), "IHDR", false, 0);
}

TEST(PngTest, DamagedAndCutFilesAreRefusedWithAReason) {
    const Bytes good = pngFileOf(rgbFixture(testPicture(40, 30, 40)));
    // The search finds the chunk's type, and the 4 bytes before it are its length, so idat is
    // where the chunk begins. Keeping 60 bytes from there leaves the length, the type and 52 bytes
    // of data. The bytes are copied into a string by range, so zero bytes do not end the search
    // early.
    const size_t idat = std::string(good.begin(), good.end()).find("IDAT") - 4;
    // The cuts fall in different places: 5 bytes is within the 8-byte signature, 20 is within
    // IHDR's data. Inverting the first IDAT byte with a correct CRC gets past the chunk check and
    // fails in zlib, because the low four bits change from 8, deflate, to 7. That row checks the
    // start of the message alone. The width of 40000 is legal in PNG but exceeds the host's 32767.
    const std::vector<std::pair<const char*, std::pair<Bytes, std::string>>> cases = {
        {"cut in the image data", {Bytes(good.begin(), good.begin() + idat + 60), "the file ends inside its image data"}},
        {"cut in the header chunks", {Bytes(good.begin(), good.begin() + 20), "the file ends inside its chunks"}},
        {"cut in the signature", {Bytes(good.begin(), good.begin() + 5), "not a PNG file"}},
        {"an empty file", {Bytes(), "not a PNG file"}},
        {"image data with a bad CRC", {withChunkChanged(good, "IDAT", true), "the PNG file is damaged: IDAT: CRC error"}},
        {"image data that does not inflate", {withChunkChanged(good, "IDAT", false, 0), "the PNG file is damaged: "}},
        {"a header with a bad CRC", {withChunkChanged(good, "IHDR", true), "the PNG file is damaged: IHDR: CRC error"}},
        {"wider than a host image", {withWidth(good, 40000), "40000 x 30 pixels: a host image holds 1 to 32767 pixels each way"}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.first);
        TempFolder folder;
        const std::string in = folder.file("in.png");
        writeBytes(in, item.second.first);
        const ProgramRun run = runBmphost({"convert", in, folder.file("out.bmp")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("bmphost: " + in + ": " + item.second.second), std::string::npos) << run.err;
        // The input must be the one file left: neither out.bmp nor a scratch file may remain after
        // a refusal.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.png"});
    }
}

TEST(PngTest, AFileCutOrChangedAnywhereEndsWithAnAnswer) {
    // Interlacing, a palette with alphas and a resolution put more kinds of chunk and more of the
    // reading code in the way of the cuts and changes below.
    PngFixture fixture = paletteFixture(testPicture(23, 17, 12), 4);
    fixture.interlaced = true;
    fixture.paletteAlpha = {0, 128};
    fixture.pixelsPerMetre = 2835;
    const Bytes good = pngFileOf(fixture);
    std::vector<Bytes> variants;
    // The step is just over a ninth of the file, which gives at most 9 cuts whatever the size. For
    // 500 bytes it is 56, with cuts at 0, 56 and so on to 448; the first variant is thus an empty
    // file.
    for (size_t cut = 0; cut < good.size(); cut += good.size() / 9 + 1) {
        variants.push_back(Bytes(good.begin(), good.begin() + cut));
    }
    // Starting at 9 keeps the 8-byte signature intact, so these variants get past the test for
    // being a PNG. The XOR with a nonzero value changes the byte for certain, and the CRC is left
    // as it was.
    for (size_t at = 9; at < good.size(); at += good.size() / 9 + 1) {
        Bytes changed = good;
        changed[at] ^= 0x5A;
        variants.push_back(changed);
    }
    TempFolder folder;
    const std::string in = folder.file("in.png");
    for (size_t i = 0; i < variants.size(); ++i) {
        // The cuts come first in the list and the changed bytes after them, so the index in a
        // failure tells which variant it was.
        SCOPED_TRACE(i);
        writeBytes(in, variants[i]);
        const ProgramRun run = runBmphost({"convert", in, folder.file("out.ppm")});
        // Opened (a changed byte libpng passes over, with a warning), or refused with a reason:
        // never a crash, a sanitizer's report or a hang.
        EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
        // The status alone is not enough: AddressSanitizer by default exits with 1, the same as a
        // refusal, and UndefinedBehaviorSanitizer prints a runtime error and by default carries
        // on. Their text on standard error is what gives them away.
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
        if (run.status == 1) {
            EXPECT_NE(run.err.find("bmphost: " + in + ": "), std::string::npos) << run.err;
        }
    }
}

TEST(PngTest, LibpngWarningsAreToldAndTheFileStillOpens) {
    PngFixture fixture = rgbFixture(testPicture(6, 4, 5));
    // The resolution is set so that the file has a pHYs chunk whose CRC can be spoiled.
    fixture.pixelsPerMetre = 11811;
    TempFolder folder;
    const std::string in = folder.file("in.png");
    // pHYs is an ancillary chunk, which a reader can do without, so libpng warns and goes on. The
    // same damage in IHDR or IDAT, which are critical, makes the file refused in the test of
    // damaged files.
    writeBytes(in, withChunkChanged(pngFileOf(fixture), "pHYs", true));
    const ProgramRun run = runBmphost({"convert", in, folder.file("out.ppm")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("bmphost: " + in + ": libpng warns: pHYs: CRC error"), std::string::npos) << run.err;
    // testPicture is called again with the same arguments to get the expected pixels, which relies
    // on it giving the same picture each time.
    EXPECT_EQ(decodePnmFile(folder.file("out.ppm")).pixels, testPicture(6, 4, 5).pixels);
}

}  // namespace
