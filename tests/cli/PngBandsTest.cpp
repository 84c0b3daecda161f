// PNG's image data compressed band by band: every mode's picture comes back whole at the
// bands' margins, a band exactly full, one row into the next, and a row whose bytes fill the
// dictionary exactly.
#include <gtest/gtest.h>

#include "CliFiles.h"
#include "kinds/PngBands.h"
#include "RunProgram.h"

namespace {

struct BandCase {
    const char* name;
    int width;
    int bmpDepth;
    const char* mode;      // --mode, or null
    size_t pngRowBytes;    // the PNG's row for that width and mode
    bool blackAndWhite;
    int colours;
};

TEST(PngBandsTest, EveryModeComesBackWholeAtTheBandsMargins) {
    const std::vector<BandCase> cases = {
        {"rgb", 100, 24, nullptr, 300, false, 60},
        // 4095 bytes and the filter's byte: the dictionary is exactly 8 rows, a band 32.
        {"rgb filling the dictionary", 1365, 24, nullptr, 4095, false, 60},
        {"gray", 100, 24, "gray", 100, false, 60},
        {"indexed, 4 bits", 100, 4, nullptr, 50, false, 12},
        {"bitmap", 100, 24, "bitmap", 13, true, 2},
    };
    for (const BandCase& item : cases) {
        const int rowsPerBand = static_cast<int>(pngBandBytes / (item.pngRowBytes + 1));
        for (const int height : {rowsPerBand, rowsPerBand + 1, 2 * rowsPerBand + 1}) {
            SCOPED_TRACE(std::string(item.name) + ", " + std::to_string(height) + " rows");
            TempFolder folder;
            Picture picture = item.blackAndWhite ? blackAndWhitePicture(item.width, height)
                                                 : testPicture(item.width, height, item.colours, item.mode != nullptr);
            writeBytes(folder.file("in.bmp"), bmpOf(picture, item.bmpDepth));
            std::vector<std::string> args = {"convert", folder.file("in.bmp"), folder.file("out.png")};
            if (item.mode != nullptr) {
                args.insert(args.end(), {"--mode", item.mode});
            }
            const ProgramRun run = runBmphost(args);
            ASSERT_EQ(run.status, 0) << run.err;
            const Picture back = decodePngFile(folder.file("out.png"));
            EXPECT_EQ(back.height, height);
            EXPECT_TRUE(back.pixels == picture.pixels);
        }
    }
}

}  // namespace
