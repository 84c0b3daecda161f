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
// The choices the command line or the dialog set; the others go to the module as its own.
struct AskedChoices {
    bool platform = false;
    bool depth = false;
    bool compress = false;
};

// "OS/2, RLE": only the choices asked for; "nothing" when none was.
std::string describeRequest(const SaveChoices& choices, const AskedChoices& asked);
std::string describeKind(const SaveChoices& choices);

// Why the module wrote other choices than those asked for, for the image saved: a note for
// each choice it changed; the depth only when it was asked for.
std::vector<std::string> fitNotes(const HostImage& image, const SaveChoices& asked, bool depthAsked,
                                  const SaveChoices& written);
