/*
 * Carries the save choices both ways between the host's struct and the module's descriptor items,
 * and words them for a person. What was asked goes out through descriptorOf, what a descriptor
 * records comes back through choicesFromDescriptor, and fitNotes compares the two to explain a
 * changed depth or a lost compression. One depth table serves both directions, which keeps them in
 * step.
 */
#include "module/SaveChoices.h"

#include "base/ResultCodes.h"
#include "module/PaletteUse.h"
#include "options/OptionKeys.h"

namespace {

struct DepthCode {
    int depth;
    uint32_t code;
};

const DepthCode depthCodes[] = {{1, depth1}, {4, depth4}, {8, depth8}, {24, depth24}};

}  // namespace

DescriptorItems descriptorOf(const SaveChoices& choices) {
    // A depth missing from the table is sent as 24, so the descriptor carries a depth in every
    // case.
    uint32_t depthCode = depth24;
    for (const DepthCode& entry : depthCodes) {
        if (entry.depth == choices.depth) {
            depthCode = entry.code;
        }
    }
    return DescriptorItems{
        {keyPlatform, false, keyPlatform, choices.os2 ? platformOS2 : platformWindows},
        {keyDepth, false, keyDepth, depthCode},
        {keyCompress, true, 0, choices.compress ? 1u : 0u},
    };
}

// Fills `choices` even when it returns false: what the items lack keeps its default (Windows, 24
// bits, uncompressed). Missing compression is no failure, but a depth code outside the table does
// not count as a depth seen. An item with a known key but the wrong bool flag is passed over.
bool choicesFromDescriptor(const DescriptorItems& items, SaveChoices* choices) {
    bool platformSeen = false;
    bool depthSeen = false;
    SaveChoices found;
    for (const DescriptorItem& item : items) {
        if (item.key == keyPlatform && !item.isBool) {
            found.os2 = item.value == platformOS2;
            platformSeen = true;
        } else if (item.key == keyDepth && !item.isBool) {
            for (const DepthCode& entry : depthCodes) {
                if (entry.code == item.value) {
                    found.depth = entry.depth;
                    depthSeen = true;
                }
            }
        } else if (item.key == keyCompress && item.isBool) {
            found.compress = item.value != 0;
        }
    }
    *choices = found;
    return platformSeen && depthSeen;
}

std::string describeRequest(const SaveChoices& choices, const AskedChoices& asked) {
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (asked.platform) {
        add(choices.os2 ? "OS/2" : "Windows");
    }
    if (asked.depth) {
        add(std::to_string(choices.depth) + (choices.depth == 1 ? " bit" : " bits"));
    }
    if (asked.compress) {
        add(choices.compress ? "RLE" : "uncompressed");
    }
    return text.empty() ? "nothing" : text;
}

std::string describeKind(const SaveChoices& choices) {
    std::string kind = std::string(choices.os2 ? "OS/2" : "Windows") + " " + std::to_string(choices.depth) + "-bit";
    if (choices.compress) {
        kind += choices.depth == 4 ? " RLE4" : " RLE8";
    }
    return kind;
}

// Why the module wrote other choices than those asked for: a note for each that it changed.
std::vector<std::string> fitNotes(const HostImage& image, const SaveChoices& asked, bool depthAsked,
                                  const SaveChoices& written) {
    std::vector<std::string> notes;
    // Without the test of `depthAsked`, the default of 24 would earn a note nobody needs when a
    // gray image is written at 8.
    if (depthAsked && asked.depth != written.depth) {
        switch (image.mode) {
            case modeBitmap:
                notes.push_back("a bitmap image is written at 1 bit; --mode chooses the image's mode");
                break;
            case modeGray:
                notes.push_back("a gray image is written at 8 bits; --mode chooses the image's mode");
                break;
            case modeRGB:
                notes.push_back("an RGB image is written at 24 bits; --mode chooses the image's mode");
                break;
            default:
                // With 4 asked and another depth written, the palette's use is the reason given; 1
                // or 24 gets the general note.
                notes.push_back(asked.depth == 4 ? paletteUseNote(image)
                                                 : "an indexed image is written at 4 or 8 bits; --mode chooses the image's mode");
                break;
        }
    }
    // The asked platform picks the reason first: RLE lost on an OS/2 file at 24 bits is put down
    // to OS/2, not to the depth.
    if (asked.compress && !written.compress) {
        notes.push_back(asked.os2 ? "OS/2 files are never compressed" : "only 4-bit and 8-bit files are compressed");
    }
    return notes;
}
