// The choices of a BMP save as the module takes them: platform, depth and compression, sent
// as the scripting descriptor's "Pltf", "BtDp" and "Cmpr", and read back from the descriptor
// the module records when the file is written.
#pragma once

#include <string>
#include <vector>

#include "TestHost.h"

struct SaveChoices {
    bool os2 = false;
    int depth = 24;  // 1, 4, 8 or 24; 24 leaves the depth to the image's mode and palette
    bool compress = false;
};

DescriptorItems descriptorOf(const SaveChoices& choices);
// False when the descriptor lacks the platform or the depth.
bool choicesFromDescriptor(const DescriptorItems& items, SaveChoices* choices);

// "Windows, 8 bits, RLE" as asked; "Windows 8-bit RLE8" as a kind of file.
std::string describeRequest(const SaveChoices& choices);
std::string describeKind(const SaveChoices& choices);

// Why the module wrote other choices than those asked for, for an image of `mode`: a note for
// each choice it changed; the depth only when it was asked for.
std::vector<std::string> fitNotes(int16_t mode, const SaveChoices& asked, bool depthAsked, const SaveChoices& written);
