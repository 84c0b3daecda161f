// bmphost convert as a process, in every direction between BMP, PNG and PNM: the output read
// back independently shows the input's picture, BMP outputs are of the kind the module's rules
// give, and the report tells what was asked for, what was written, the estimate and the size.
#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

// One conversion: the input's bytes, the options and the picture the output has to show. A null
// written marks an output that is not BMP, and then kind is not compared.
struct Direction {
    const char* name;
    const char* input;
    Bytes inputFile;
    const char* output;
    std::vector<std::string> options;
    Picture expected;
    BmpKind kind;          // BMP outputs: header size, depth and compression
    const char* written;   // BMP outputs: the report's "written" line
};

// The picture expected from a PNG made by pngOf with alpha: its top row is fully transparent, and
// the conversion is to show that row as white.
Picture firstRowWhite(Picture picture) {
    for (int x = 0; x < picture.width; ++x) {
        picture.pixels[static_cast<size_t>(x)] = Rgb{255, 255, 255};
    }
    return picture;
}

// Black below level 128, white from it on: the picture as a bitmap image.
Picture thresholded(Picture picture) {
    for (Rgb& c : picture.pixels) {
        // Looks at red alone, so a coloured picture has to go through grayOf first, as the tall
        // bitmap cases do.
        const uint8_t level = c.r < 128 ? 0 : 255;
        c = Rgb{level, level, level};
    }
    return picture;
}

// Rec. 601 luma, rounded: the gray image of the picture.
Picture grayOf(Picture picture) {
    for (Rgb& c : picture.pixels) {
        // The weights add up to 1000, so a gray pixel keeps its level, and the added 500 rounds to
        // the nearest: the colour 114, 182, 149 sums to 157906 and gives 158, where plain division
        // would give 157.
        const uint8_t level = static_cast<uint8_t>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
        c = Rgb{level, level, level};
    }
    return picture;
}

// Builds the table of conversions. Inputs come from the fixture writers rather than from bmphost,
// so an error in reading cannot be hidden by a matching error in writing.
std::vector<Direction> directions() {
    const Picture colours = testPicture(11, 6, 5);
    const Picture many = testPicture(21, 7, 40);
    // Nine levels include 127, from 4 * 255 / 8, which lies just below the threshold of 128 and
    // must turn black in the bitmap cases.
    const Picture levels = testPicture(10, 5, 9, true);
    const Picture sixteenLevels = testPicture(13, 4, 16, true);
    // A width of 19 leaves the last byte of each bitmap row partly filled, which tests the padding
    // bits.
    const Picture bits = blackAndWhitePicture(19, 5);
    const Picture tall = testPicture(37, 700, 60);
    // Fourteen colours fit the 16 palette entries of the 4-bit inputs built from this picture.
    const Picture tallFew = testPicture(29, 900, 14);
    const BmpKind none = {0, 0, 0};
    return {
        {"png to bmp", "in.png", pngOf(colours), "out.bmp", {}, colours, {40, 24, 0}, "Windows 24-bit"},
        {"png to indexed rle4 bmp", "in.png", pngOf(colours), "out.bmp", {"--mode", "indexed", "--depth", "4", "--rle"},
         colours, {40, 4, 2}, "Windows 4-bit RLE4"},
        {"rgb bmp to indexed rle8 bmp", "in.bmp", bmpOf(many, 24), "out.bmp", {"--mode=indexed", "--depth=8", "--rle"},
         many, {40, 8, 1}, "Windows 8-bit RLE8"},
        {"ppm to os2 bmp", "in.ppm", pnmOf(many, '6'), "out.bmp", {"--mode", "indexed", "--os2", "--depth", "8"}, many,
         {12, 8, 0}, "OS/2 8-bit"},
        {"pgm to bmp", "in.pgm", pnmOf(levels, '5'), "out.bmp", {}, levels, {40, 8, 0}, "Windows 8-bit"},
        {"pbm to bmp", "in.pbm", pnmOf(bits, '4'), "out.bmp", {"--windows"}, bits, {40, 1, 0}, "Windows 1-bit"},
        {"rle8 bmp to os2 bmp", "in.bmp", bmpOf(many, 8, 40, 1), "out.bmp", {"--os2"}, many, {12, 8, 0}, "OS/2 8-bit"},
        {"bmp to png", "in.bmp", bmpOf(many, 8), "out.png", {}, many, none, nullptr},
        {"bmp to pbm", "in.bmp", bmpOf(bits, 1), "out.pbm", {}, bits, none, nullptr},
        {"gray bmp to pgm", "in.bmp", bmpOf(sixteenLevels, 4), "out.pgm", {}, sixteenLevels, none, nullptr},
        {"bmp to pnm", "in.bmp", bmpOf(colours, 24, 12), "out.pnm", {}, colours, none, nullptr},
        // Passed on band by band, the bottom band first: rows land where they belong.
        {"tall top-down bmp to ppm", "in.bmp", bmpOf(tall, 24, 40, 0, 0, true), "out.ppm", {}, tall, none, nullptr},
        {"tall rle8 bmp to gray pgm", "in.bmp", bmpOf(tall, 8, 40, 1), "out.pgm", {"--mode", "gray"}, grayOf(tall),
         none, nullptr},
        {"tall rle4 bmp to bitmap pnm", "in.bmp", bmpOf(tallFew, 4, 40, 2), "out.pnm", {"--mode", "bitmap"},
         thresholded(grayOf(tallFew)), none, nullptr},
        {"tall top-down bmp to png", "in.bmp", bmpOf(tall, 8, 40, 0, 0, true), "out.png", {}, tall, none, nullptr},
        {"tall rle4 bmp to bitmap png", "in.bmp", bmpOf(tallFew, 4, 40, 2), "out.png", {"--mode", "bitmap"},
         thresholded(grayOf(tallFew)), none, nullptr},
        {"plain pbm to pbm", "in.pbm", pnmOf(bits, '1'), "out.pbm", {}, bits, none, nullptr},
        {"plain pgm to png", "in.pgm", pnmOf(levels, '2'), "out.png", {}, levels, none, nullptr},
        {"plain ppm to ppm", "in.ppm", pnmOf(colours, '3'), "out.ppm", {}, colours, none, nullptr},
        {"gray png to pnm", "in.png", pngOf(levels, true), "out.pnm", {}, levels, none, nullptr},
        {"rgb png of grays to pgm", "in.png", pngOf(levels), "out.pgm", {}, levels, none, nullptr},
        {"png with alpha to ppm", "in.png", pngOf(colours, false, true), "out.ppm", {}, firstRowWhite(colours), none, nullptr},
        {"png to bitmap png", "in.png", pngOf(bits), "out.png", {"--mode", "bitmap"}, bits, none, nullptr},
        {"gray png to bitmap ppm", "in.png", pngOf(levels, true), "out.ppm", {"--mode", "bitmap"}, thresholded(levels),
         none, nullptr},
        {"gray png to bitmap bmp", "in.png", pngOf(levels, true), "out.bmp", {"--mode", "bitmap"}, thresholded(levels),
         {40, 1, 0}, "Windows 1-bit"},
    };
}

// Writes the input, runs the program and decodes what it wrote, then compares the picture, the
// report and, for BMP outputs, the header fields.
TEST(ConvertCommandTest, EveryDirectionKeepsThePicture) {
    for (const Direction& direction : directions()) {
        SCOPED_TRACE(direction.name);
        // A new folder for each direction, so that the list of entries below shows what this run
        // alone left behind.
        TempFolder folder;
        const std::string in = folder.file(direction.input);
        const std::string out = folder.file(direction.output);
        writeBytes(in, direction.inputFile);
        std::vector<std::string> args = {"convert", in, out};
        args.insert(args.end(), direction.options.begin(), direction.options.end());
        const ProgramRun run = runBmphost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Searching backwards from position 0 can match nowhere but at the start, so this requires
        // the report to begin with that line.
        EXPECT_EQ(run.out.rfind(in + " -> " + out + "\n", 0), 0u) << run.out;

        const Picture got = decodeFileByKind(out);
        EXPECT_EQ(got.width, direction.expected.width);
        EXPECT_EQ(got.height, direction.expected.height);
        EXPECT_EQ(got.pixels, direction.expected.pixels);
        const Bytes file = readBytes(out);
        EXPECT_EQ(reportValue(run.out, "file"), std::to_string(file.size()) + " bytes");
        // The list is sorted, and the input names come before the output names. A temporary file
        // left by the program would show up as a third entry.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{direction.input, direction.output}));
        if (direction.written == nullptr) {
            continue;
        }
        const BmpKind kind = bmpKindOf(file);
        EXPECT_EQ(kind.headerSize, direction.kind.headerSize);
        EXPECT_EQ(kind.depth, direction.kind.depth);
        EXPECT_EQ(kind.compression, direction.kind.compression);
        EXPECT_EQ(reportValue(run.out, "written"), direction.written) << run.out;
        // The estimate leaves out only the zero bytes that pad the file to a multiple of 4.
        const long estimate = std::stol(reportValue(run.out, "estimate"));
        // Together the two limits allow a gap of 0 to 3 bytes: for a file of 1384 bytes the
        // estimate may be 1381 to 1384.
        EXPECT_LE(estimate, static_cast<long>(file.size()));
        EXPECT_GT(estimate + 4, static_cast<long>(file.size()));
    }
}

// One set of options and the three report values it must lead to: what was asked for, what was
// written and why they differ.
struct Fitting {
    const char* name;
    Bytes input;  // a PNG
    std::vector<std::string> options;
    const char* asked;
    const char* written;
    const char* note;  // empty: none
};

// Most cases ask for something the image's mode or the file format cannot give. The run still
// succeeds, writes the nearest kind that fits and explains the change in a note.
TEST(ConvertCommandTest, TheModuleFitsTheChoicesToTheImageAndTheReportSaysWhy) {
    // No black among the colours: the module keeps a black entry as well, so 15 colours fill
    // the 16 entries of 4 bits.
    const Bytes fifteen = pngOf(testPicture(12, 4, 15));
    // All sixteen colours occur in this picture and none is black, so the extra black makes 17
    // entries, one more than 4 bits hold, and the file goes up to 8 bits.
    const Bytes sixteen = pngOf(testPicture(16, 4, 16));
    const Bytes forty = pngOf(testPicture(12, 4, 40));
    const std::vector<Fitting> cases = {
        {"asked as written", fifteen, {"--mode", "indexed", "--depth", "8", "--rle"}, "8 bits, RLE",
         "Windows 8-bit RLE8", ""},
        {"nothing asked", fifteen, {"--mode", "indexed"}, "nothing", "Windows 4-bit", ""},
        {"every choice asked", fifteen, {"--mode", "indexed", "--windows", "--depth", "4"}, "Windows, 4 bits",
         "Windows 4-bit", ""},
        {"os2 drops compression", fifteen, {"--mode", "indexed", "--os2", "--rle"}, "OS/2, RLE", "OS/2 4-bit",
         "OS/2 files are never compressed"},
        // Sixteen colours and no black: the black that fills the rest of the table counts too.
        {"sixteen colours and the first black", sixteen, {"--mode", "indexed", "--depth", "4"}, "4 bits",
         "Windows 8-bit",
         "4 bits hold 16 palette entries, and 17 are in use: the module counts every entry up to the last colour "
         "(entry 15), the first black (entry 16)"},
        {"rgb stays 24 bits", forty, {"--depth", "1"}, "1 bit", "Windows 24-bit",
         "an RGB image is written at 24 bits; --mode chooses the image's mode"},
        {"gray is 8 bits", forty, {"--mode", "gray", "--depth", "4", "--rle"}, "4 bits, RLE", "Windows 8-bit RLE8",
         "a gray image is written at 8 bits; --mode chooses the image's mode"},
        {"bitmap is never compressed", forty, {"--mode", "bitmap", "--rle"}, "RLE", "Windows 1-bit",
         "only 4-bit and 8-bit files are compressed"},
    };
    for (const Fitting& fitting : cases) {
        SCOPED_TRACE(fitting.name);
        TempFolder folder;
        const std::string in = folder.file("in.png");
        const std::string out = folder.file("out.bmp");
        writeBytes(in, fitting.input);
        std::vector<std::string> args = {"convert", in, out};
        args.insert(args.end(), fitting.options.begin(), fitting.options.end());
        const ProgramRun run = runBmphost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(reportValue(run.out, "asked for"), fitting.asked) << run.out;
        EXPECT_EQ(reportValue(run.out, "written"), fitting.written);
        // reportValue gives an empty string when the label is absent, so an empty note here also
        // passes when the report has no such line.
        EXPECT_EQ(reportValue(run.out, "note"), fitting.note);
    }
}

// Every pixel a colour of its own.
Picture distinctColours(int count) {
    Picture picture;
    picture.width = count;
    picture.height = 1;
    for (int i = 0; i < count; ++i) {
        // Red counts up and green takes over every 256 pixels: pixel 255 is 255, 0, 7 and pixel
        // 256 is 0, 1, 7. The colours stay distinct up to a count of 65536.
        picture.pixels.push_back(Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i / 256), 7});
    }
    return picture;
}

// Tests both sides of the limit: 256 colours fill an 8-bit palette and are kept exactly, and one
// more colour makes the conversion fail.
TEST(ConvertCommandTest, AnRgbImageBecomesIndexedOnlyWithAtMost256Colours) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    const std::string out = folder.file("out.bmp");
    writeBytes(in, pngOf(distinctColours(256)));
    ProgramRun run = runBmphost({"convert", in, out, "--mode", "indexed"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(reportValue(run.out, "written"), "Windows 8-bit");
    EXPECT_EQ(decodeBmpFile(out).pixels, distinctColours(256).pixels);

    // The first run's output has to go, or the check of the entries at the end would find it
    // although the second run wrote nothing.
    std::remove(out.c_str());
    writeBytes(in, pngOf(distinctColours(257)));
    run = runBmphost({"convert", in, out, "--mode", "indexed"});
    // Status 1 marks an image that cannot be converted; the options themselves are valid.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(in + ": cannot become indexed: it has more than 256 colours"), std::string::npos) << run.err;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.png"});
}

// The output name null: makes the program decode the input without creating a file, which leaves
// decoding errors as the thing to observe.
TEST(ConvertCommandTest, NullDecodesTheWholeInputAndWritesNothing) {
    TempFolder folder;
    const Picture picture = testPicture(9, 9, 12);
    const Bytes bmp = bmpOf(picture, 8);
    // The same picture in three formats, so that each reader is run to its end.
    const std::vector<std::pair<std::string, Bytes>> inputs = {
        {"in.bmp", bmp}, {"in.png", pngOf(picture)}, {"in.ppm", pnmOf(picture, '6')}};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.first);
        const std::string in = folder.file(input.first);
        writeBytes(in, input.second);
        const ProgramRun run = runBmphost({"convert", in, "null:"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("decoded and discarded"), std::string::npos) << run.out;
    }
    // The headers are good and the rows are cut short: only decoding every row finds it.
    const std::string cut = folder.file("cut.bmp");
    // A row of nine 8-bit pixels takes 12 bytes in a BMP file, padded to a multiple of 4, so
    // cutting 20 bytes removes more than one whole row while the headers and palette stay intact.
    writeBytes(cut, Bytes(bmp.begin(), bmp.end() - 20));
    const ProgramRun run = runBmphost({"convert", cut, "null:"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(cut + ": refused (errRead): the file ends inside its pixel data"), std::string::npos) << run.err;
    // The folder has served all four runs, so this list of inputs shows that none of them wrote
    // anything, not even a file called null:.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"cut.bmp", "in.bmp", "in.png", "in.ppm"}));
}

// Each case gives a file name, its bytes and a part of the message expected. The extension
// matters, as the same damage is described in the terms of the format.
TEST(ConvertCommandTest, DamagedInputsAreRefusedWithTheirFileNamed) {
    const Picture picture = testPicture(6, 5, 4);
    const Bytes png = pngOf(picture);
    const Bytes ppm = pnmOf(picture, '6');
    const Bytes pgm = pnmOf(picture, '5');
    // The cuts fall at chosen places. A PNG signature and header chunk take 33 bytes, so 40 bytes
    // end inside the chunk that follows. The PPM lacks just its last sample. The width of 40000
    // exceeds 32767 and is refused for its size, although the pixel data is absent too.
    const std::vector<std::tuple<std::string, Bytes, std::string>> cases = {
        {"cut.png", Bytes(png.begin(), png.begin() + 40), "the file ends inside its chunks before the image data"},
        {"junk.png", Bytes(60, 'j'), "not a PNG file"},
        {"cut.ppm", Bytes(ppm.begin(), ppm.end() - 1), "the file ends inside its pixel data"},
        {"text.pgm", Bytes{'P', '5', ' ', 'x'}, "the header is damaged"},
        {"big.pgm", Bytes{'P', '5', ' ', '4', '0', '0', '0', '0', ' ', '1', ' ', '2', '5', '5', '\n'},
         "a host image holds 1 to 32767 pixels each way"},
        {"magic.pgm", Bytes(pgm.begin(), pgm.begin() + 2), "the header is damaged"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::get<0>(item));
        TempFolder folder;
        const std::string in = folder.file(std::get<0>(item));
        writeBytes(in, std::get<1>(item));
        const ProgramRun run = runBmphost({"convert", in, folder.file("out.bmp")});
        EXPECT_EQ(run.status, 1);
        // The message has to start its account with the program's name and the full input path;
        // the reason is looked for separately, so other words may stand between them.
        EXPECT_NE(run.err.find("bmphost: " + in + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::get<2>(item)), std::string::npos) << run.err;
        // A refused input must leave no output behind, neither a partial out.bmp nor a temporary
        // file.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{std::get<0>(item)});
    }
}

}  // namespace
