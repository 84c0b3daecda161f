// The images the benchmarks open and save: 4000 x 3000 pictures of two characters, made the
// same way every time, in each kind of file the module writes.
#pragma once

#include <string>
#include <vector>

#include "TestHost.h"
#include "base/ResultCodes.h"

const int16_t benchCols = 4000;
const int16_t benchRows = 3000;

// A natural picture (smooth light and colour with fine grain, like a photograph) or a flat,
// screenshot-like one (windows, bars and lines of text on a plain desktop).
enum BenchPicture { pictureNatural, pictureFlat };

struct BenchKind {
    const char* name;         // part of the file and case names
    int16_t mode;             // host image mode
    const char* depthAsked;   // "BD1 ", "BD4 ", "BD8 " or "BD24"
    bool compressed;          // RLE8 or RLE4
};
extern const std::vector<BenchKind> benchKinds;
const char* pictureName(BenchPicture picture);

// The picture in the kind's mode: RGB, 256 or 16 palette entries, or dithered bits.
HostImage makeBenchImage(BenchPicture picture, const BenchKind& kind);
// The descriptor that asks the module for the kind.
DescriptorItems benchItems(const BenchKind& kind);
// The file of the picture in the kind inside folder.
std::string benchFilePath(const std::string& folder, BenchPicture picture, const BenchKind& kind);
const BenchKind* findBenchKind(const std::string& name);
bool findPicture(const std::string& name, BenchPicture* picture);
