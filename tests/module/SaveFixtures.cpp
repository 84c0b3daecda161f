/*
 * Builds the inputs of the save tests and takes their output apart. A row of the kinds table
 * supplies both the descriptor that asks for a file and the depth and compression the tests expect
 * back. The image maker turns the same row and a seed into pixels, and the save helper runs the
 * two through a fresh host and returns the file's bytes. The small integer helpers then read
 * header fields and work out padded lengths.
 */
#include "SaveFixtures.h"

#include <gtest/gtest.h>

#include <random>

// Reads exactly four characters, so a short code needs its trailing space: "BD1 " gives
// 0x42443120. The cast to uint8_t keeps a negative char from spreading its sign over the higher
// bytes.
uint32_t fourCC(const char* text) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint8_t>(text[3]);
}

// What is asked and what the file gets can differ: 200 colours asked as "BD4 " are expected at
// depth 8, since 4 bits index only 16 entries, and RGB with compression asked is expected
// uncompressed.
const std::vector<SaveKind> saveKinds = {
    {"bitmap, Windows", 0, 0, "Win ", "BD1 ", false, 1, 0},
    {"bitmap, OS/2", 0, 0, "OS2 ", "BD1 ", false, 1, 0},
    {"grayscale, Windows", 1, 0, "Win ", "BD8 ", false, 8, 0},
    {"grayscale, OS/2", 1, 0, "OS2 ", "BD8 ", false, 8, 0},
    {"grayscale, RLE8", 1, 0, "Win ", "BD8 ", true, 8, 1},
    {"RGB, Windows", 3, 0, "Win ", "BD24", false, 24, 0},
    {"RGB, OS/2", 3, 0, "OS2 ", "BD24", false, 24, 0},
    {"RGB, compression asked", 3, 0, "Win ", "BD24", true, 24, 0},
    {"12 colours, Windows", 2, 12, "Win ", "BD4 ", false, 4, 0},
    {"12 colours, OS/2", 2, 12, "OS2 ", "BD4 ", false, 4, 0},
    {"12 colours, RLE4", 2, 12, "Win ", "BD4 ", true, 4, 2},
    {"12 colours, 8 bits kept", 2, 12, "Win ", "BD8 ", false, 8, 0},
    {"12 colours, 8 bits kept, RLE8", 2, 12, "Win ", "BD8 ", true, 8, 1},
    {"16 colours, RLE4", 2, 16, "Win ", "BD4 ", true, 4, 2},
    {"200 colours, Windows", 2, 200, "Win ", "BD4 ", false, 8, 0},
    {"200 colours, OS/2", 2, 200, "OS2 ", "BD8 ", false, 8, 0},
    {"200 colours, RLE8", 2, 200, "Win ", "BD8 ", true, 8, 1},
    {"256 colours, RLE8", 2, 256, "Win ", "BD8 ", true, 8, 1},
};

DescriptorItems itemsFor(const SaveKind& kind) {
    const uint32_t platform = fourCC("Pltf");
    const uint32_t depth = fourCC("BtDp");
    return {
        {platform, false, platform, fourCC(kind.platform)},
        {depth, false, depth, fourCC(kind.depthAsked)},
        {fourCC("Cmpr"), true, 0, kind.compressionAsked ? 1u : 0u},
    };
}

// The order of the draws is part of the result: adding or moving a call to random() changes every
// later sample for the same seed.
HostImage makeImage(const SaveKind& kind, int16_t cols, int16_t rows, uint32_t seed, bool solidEdges) {
    std::mt19937 random(seed);
    HostImage image = HostImage::make(kind.mode, cols, rows);
    if (kind.mode == 2) {
        // Red from 1 to 254 keeps every entry in use apart from black and white.
        for (int i = 1; i < kind.colors; ++i) {
            image.palette[0][i] = static_cast<uint8_t>(1 + random() % 254);
            image.palette[1][i] = static_cast<uint8_t>(random());
            image.palette[2][i] = static_cast<uint8_t>(random());
        }
    }
    // Values of one sample: palette indices in use, levels, or bytes of RGB and bitmap rows.
    const int values = kind.mode == 2 ? kind.colors : 256;
    const int32_t rowBytes = image.rowBytes();
    for (int16_t row = 0; row < rows; ++row) {
        uint8_t* line = image.pixels.data() + static_cast<size_t>(row) * rowBytes;
        const unsigned style = random() % 4;
        int32_t i = 0;
        while (i < rowBytes) {
            int32_t length = 1;
            uint8_t value = 0;
            switch (style) {
                case 0:  // empty
                    // One pass fills the whole row with 0 and ends the loop.
                    length = rowBytes;
                    break;
                case 1:  // noise
                    value = static_cast<uint8_t>(random() % values);
                    break;
                case 2:  // runs, some of them empty
                    length = 1 + static_cast<int32_t>(random() % 12);
                    value = random() % 3 == 0 ? 0 : static_cast<uint8_t>(random() % values);
                    break;
                default:  // sparse
                    value = random() % 9 == 0 ? static_cast<uint8_t>(random() % values) : 0;
                    break;
            }
            // Lengths count bytes, not pixels, and a run is cut at the row's end: in a row of 5, a
            // run of 4 then one of 7 writes 4 and 1.
            for (int32_t k = 0; k < length && i < rowBytes; ++k, ++i) {
                line[i] = value;
            }
        }
        if (solidEdges && rowBytes > 0) {
            // The range is 1 to values - 1, so values must be at least 2. In a row of one byte the
            // second draw overwrites the first.
            line[0] = static_cast<uint8_t>(1 + random() % (values - 1));
            line[rowBytes - 1] = static_cast<uint8_t>(1 + random() % (values - 1));
        }
    }
    return image;
}

Bytes savedBytes(const SaveKind& kind, const HostImage& image) {
    TestHost host(loadedEntryPoint());
    host.setScripting(0, itemsFor(kind));
    TempFile file(".bmp");
    EXPECT_EQ(host.saveFile(file.path(), image).result, 0);
    return file.read();
}

// The caller must make sure that four bytes exist from at on. Bytes 36 00 00 00 give 54.
uint32_t littleEndian32(const Bytes& bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Adding 3 and clearing the two low bits leaves multiples of 4 alone: 5 becomes 8, and 8 stays 8.
int32_t roundUpTo4(int32_t value) {
    return (value + 3) & ~3;
}

const SaveKind& kindNamed(const std::string& name) {
    for (const SaveKind& kind : saveKinds) {
        if (name == kind.name) {
            return kind;
        }
    }
    // ADD_FAILURE doesn't stop the test, so the first kind is returned to keep the reference
    // valid.
    ADD_FAILURE() << "no kind " << name;
    return saveKinds[0];
}
