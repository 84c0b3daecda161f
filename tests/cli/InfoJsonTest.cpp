// bmphost info --json: one array, an object per file in order, numbers as numbers, and a
// refused file with its code's name and the reason.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

// Runs info --json on two good files, a BMP of unsupported depth and a directory, then parses
// standard output and checks the array's objects against the arguments in order. The first object
// is compared whole, the others by the fields that set them apart.
TEST(InfoJsonTest, EachFileIsAnObjectOfTheReportsFields) {
    TempFolder folder;
    writeBytes(folder.file("rle4.bmp"), bmpOf(testPicture(16, 5, 16), 4, 40, 2, 3780));
    writeBytes(folder.file("os2.bmp"), bmpOf(blackAndWhitePicture(9, 3), 1, 12));
    Bytes sixteen = bmpOf(testPicture(3, 3, 3), 24);
    // Overwrites the low byte of the depth at offset 28; the high byte is already 0 for 24, so the
    // depth becomes 16.
    sixteen[28] = 16;
    writeBytes(folder.file("sixteen.bmp"), sixteen);
    const ProgramRun run = runBmphost({"info", "--json", folder.file("rle4.bmp"), folder.file("sixteen.bmp"),
                                       folder.file(""), folder.file("os2.bmp")});
    EXPECT_EQ(run.status, 1);
    // With exceptions turned off, bad JSON gives a discarded value, which the next check reports
    // along with the output.
    const nlohmann::json files = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_TRUE(files.is_array()) << run.out;
    // Must hold before the indexing below, which checks no bounds.
    ASSERT_EQ(files.size(), 4u);

    const nlohmann::json expected = {
        {"file", folder.file("rle4.bmp")}, {"kind", "BMP"}, {"platform", "Windows"}, {"headerBytes", 40}, {"width", 16},
        {"height", 5}, {"rowOrder", "bottom-up"}, {"depth", 4}, {"compression", "RLE4"}, {"paletteEntries", 16},
        {"resolution", {{"dpiX", 96}, {"dpiY", 96}, {"inFile", true}}}, {"pixelDataOffset", 118},
        {"fileBytes", readBytes(folder.file("rle4.bmp")).size()}, {"opensAs", "indexed"}};
    // Whole-object equality also fails on an extra field; the order of the keys does not matter.
    EXPECT_EQ(files[0], expected) << files[0].dump(2);

    EXPECT_EQ(files[1]["file"], folder.file("sixteen.bmp"));
    EXPECT_EQ(files[1]["refused"]["code"], "errCannotRead");
    EXPECT_EQ(files[1]["refused"]["reason"], "16-bit BMP files are not supported");
    // The empty name stands for the folder itself, refused without an error code, hence null.
    EXPECT_TRUE(files[2]["refused"]["code"].is_null());
    EXPECT_EQ(files[2]["refused"]["reason"], "is a directory");

    EXPECT_EQ(files[3]["platform"], "OS/2");
    EXPECT_EQ(files[3]["headerBytes"], 12);
    EXPECT_EQ(files[3]["resolution"]["inFile"], false);
    EXPECT_EQ(files[3]["opensAs"], "bitmap");
}

}  // namespace
