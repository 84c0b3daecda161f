// A BMP save the module refuses by the image's size alone is refused before any pixel of IN
// is decoded: the module is asked with the header's description and the choices. The
// fixtures announce huge images and hold the pixels of one row, so a conversion that began to
// decode them would end on their missing data instead.
#include <gtest/gtest.h>

#include <zlib.h>

#include "CliFiles.h"
#include "PngFixtures.h"
#include "RunProgram.h"

namespace {

uint32_t bigEndian(const Bytes& file, size_t at) {
    return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
}

void putBigEndian(uint32_t value, Bytes* file, size_t at) {
    for (int k = 0; k < 4; ++k) {
        (*file)[at + k] = static_cast<uint8_t>(value >> (24 - 8 * k));
    }
}

// An RGB PNG whose header announces width x height pixels, with the data of one pixel.
Bytes pngAnnouncing(uint32_t width, uint32_t height) {
    PngFixture fixture;
    fixture.width = 1;
    fixture.height = 1;
    fixture.colourType = 2;
    fixture.samples = {10, 20, 30};
    Bytes file = pngFileOf(fixture);
    // IHDR: its length at 8, its type at 12, width and height at 16 and 20, its CRC after its
    // 13 bytes of data, over the type and the data.
    putBigEndian(width, &file, 16);
    putBigEndian(height, &file, 20);
    const uint32_t length = bigEndian(file, 8);
    putBigEndian(static_cast<uint32_t>(crc32(0, file.data() + 12, 4 + length)), &file, 16 + length);
    return file;
}

Bytes ppmAnnouncing(uint32_t width, uint32_t height) {
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes file(header.begin(), header.end());
    file.resize(file.size() + 3 * width, 0x80);
    return file;
}

struct Announced {
    const char* name;
    Bytes file;
    std::vector<std::string> options;
    bool refused;  // else decoding begins, and ends on the missing rows
};

TEST(SizeRefusalTest, AnImageTheModuleWouldRefuseIsNotDecoded) {
    const std::vector<Announced> cases = {
        {"PNG, 24 bits from 21846 x 32767", pngAnnouncing(21846, 32767), {}, true},
        {"PNG, 24 bits from 32767 x 21846", pngAnnouncing(32767, 21846), {}, true},
        {"PPM, 24 bits from 21846 x 32767", ppmAnnouncing(21846, 32767), {}, true},
        {"PPM, OS/2 24 bits", ppmAnnouncing(32767, 21846), {"--os2"}, true},
        // Sizes the module takes (the largest would make the test hold 2 GiB).
        {"PNG the module takes", pngAnnouncing(2000, 2000), {}, false},
        {"PPM the module takes", ppmAnnouncing(2000, 2000), {"--rle"}, false},
    };
    for (const Announced& item : cases) {
        SCOPED_TRACE(item.name);
        TempFolder folder;
        const std::string in = folder.file("in");
        const std::string out = folder.file("out.bmp");
        writeBytes(in, item.file);
        std::vector<std::string> args = {"convert", in, out};
        args.insert(args.end(), item.options.begin(), item.options.end());
        const ProgramRun run = runBmphost(args);
        EXPECT_EQ(run.status, 1);
        const bool refused = run.err.find("bmphost: " + out + ": not written (errBadParameters): ") != std::string::npos;
        EXPECT_EQ(refused, item.refused) << run.err;
        if (item.refused) {
            EXPECT_NE(run.err.find("; nothing was read"), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.err.find("bmphost: " + in + ": "), std::string::npos) << run.err;  // its data ends early
        }
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"in"});
    }
}

}  // namespace
