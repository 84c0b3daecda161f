// Cases of the "BMP Options" dialog, shared by the tests over the native dialog model and the
// tests in a real window system, so that both hold the procedure to the same outcomes.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ResultCodes.h"
#include "options/OptionsDialog.h"

// What the options phase leaves for the dialog: the image mode, the palette entries in use
// (0 for every mode but indexed) and the document's record.
struct DialogDocument {
    int16_t mode;
    int16_t colorCount;
    uint8_t isOS2;
    uint16_t biBitCount;
    uint32_t biCompression;
};

// The controls 100 to 106 that are checked and those that are disabled; the others are clear
// and enabled.
struct ControlStates {
    std::vector<int> checked;
    std::vector<int> disabled;
};

const int firstOptionControl = controlWindows;
const int lastOptionControl = controlCompress;

inline bool listed(const std::vector<int>& ids, int id) {
    for (int listedId : ids) {
        if (listedId == id) {
            return true;
        }
    }
    return false;
}

// A user's click reaches only an enabled control; a command is sent whatever the control's
// state, as another program could send it.
struct DialogStep {
    int id;
    bool click;
};
inline DialogStep click(int id) {
    return DialogStep{id, true};
}
inline DialogStep command(int id) {
    return DialogStep{id, false};
}

struct InitialCase {
    const char* name;
    DialogDocument document;
    ControlStates expected;
};

struct CommandCase {
    const char* name;
    DialogDocument document;
    std::vector<DialogStep> steps;
    ControlStates expected;
};

// The choice fields hold these before the dialog opens, so that Cancel can be seen to leave them.
const int16_t presetDepth = 77;
const uint8_t presetCompress = 0x5A;
const uint8_t presetOS2 = 0x5B;

struct ChoiceCase {
    const char* name;
    DialogDocument document;
    std::vector<DialogStep> steps;  // before the closing button
    int closeWith;                  // IDOK or IDCANCEL, clicked
    int16_t optDepth;
    uint8_t optCompress;
    uint8_t optOS2;
};

namespace dialogDocuments {

const DialogDocument bitmap = {modeBitmap, 0, 0, 1, 0};
const DialogDocument bitmapAskingRle = {modeBitmap, 0, 0, 1, 1};
const DialogDocument bitmapOS2 = {modeBitmap, 0, 1, 1, 0};
const DialogDocument rgb = {modeRGB, 0, 0, 24, 0};
const DialogDocument rgbOS2AskingRle = {modeRGB, 0, 1, 24, 1};
const DialogDocument indexed16Depth4 = {modeIndexed, 16, 0, 4, 0};
const DialogDocument indexed16Rle4 = {modeIndexed, 16, 0, 4, 2};
const DialogDocument indexed17Depth4 = {modeIndexed, 17, 0, 4, 0};
const DialogDocument indexed256Rle8 = {modeIndexed, 256, 0, 8, 1};
const DialogDocument indexed2Depth8 = {modeIndexed, 2, 0, 8, 0};
const DialogDocument indexedFillerOnly = {modeIndexed, 0, 0, 24, 0};
const DialogDocument grayDepth8 = {modeGray, 0, 0, 8, 0};
const DialogDocument grayDepth4 = {modeGray, 0, 0, 4, 0};
const DialogDocument indexedOS2Depth4 = {modeIndexed, 16, 1, 4, 0};
const DialogDocument indexedOS2AskingRle = {modeIndexed, 200, 1, 8, 1};

}  // namespace dialogDocuments

inline const std::vector<InitialCase>& initialCases() {
    using namespace dialogDocuments;
    static const std::vector<InitialCase> cases = {
        {"bitmap", bitmap, {{100, 102}, {103, 104, 105, 106}}},
        {"bitmap whose record asks for RLE", bitmapAskingRle, {{100, 102}, {103, 104, 105, 106}}},
        {"bitmap on OS/2", bitmapOS2, {{101, 102}, {103, 104, 105, 106}}},
        {"RGB", rgb, {{100, 105}, {102, 103, 104, 106}}},
        {"RGB on OS/2 asking for RLE", rgbOS2AskingRle, {{101, 105}, {102, 103, 104, 106}}},
        {"indexed, 16 entries, 4 bits", indexed16Depth4, {{100, 103}, {102, 105}}},
        {"indexed, 16 entries, RLE4", indexed16Rle4, {{100, 103, 106}, {102, 105}}},
        {"indexed, 17 entries, 4 bits asked", indexed17Depth4, {{100, 104}, {102, 103, 105}}},
        {"indexed, 256 entries, RLE8", indexed256Rle8, {{100, 104, 106}, {102, 103, 105}}},
        {"indexed, 2 entries, 8 bits kept", indexed2Depth8, {{100, 104}, {102, 105}}},
        {"indexed, the whole table one filler", indexedFillerOnly, {{100, 104}, {102, 105}}},
        {"grayscale, 8 bits", grayDepth8, {{100, 104}, {102, 105}}},
        {"grayscale, 4 bits in the record", grayDepth4, {{100, 103}, {102, 105}}},
        {"indexed on OS/2, 4 bits", indexedOS2Depth4, {{101, 103}, {102, 105, 106}}},
        // The record's compression still checks the box; OS/2 only disables it.
        {"indexed on OS/2 asking for RLE", indexedOS2AskingRle, {{101, 104, 106}, {102, 103, 105, 106}}},
    };
    return cases;
}

inline const std::vector<CommandCase>& commandCases() {
    using namespace dialogDocuments;
    static const std::vector<CommandCase> cases = {
        {"OS2 clears and disables the box", indexed256Rle8, {click(101)}, {{101, 104}, {102, 103, 105, 106}}},
        {"Windows again enables the box at 8 bits, still clear", indexed256Rle8, {click(101), click(100)},
         {{100, 104}, {102, 103, 105}}},
        {"Windows again enables the box at 4 bits", indexed16Rle4, {click(101), click(100)},
         {{100, 103}, {102, 105}}},
        {"Windows at 24 bits leaves the box disabled", rgbOS2AskingRle, {click(100)},
         {{100, 105}, {102, 103, 104, 106}}},
        {"Windows at 1 bit leaves the box disabled", bitmapOS2, {click(100)}, {{100, 102}, {103, 104, 105, 106}}},
        {"Windows when already selected keeps the box checked", indexed16Depth4, {click(106), click(100)},
         {{100, 103, 106}, {102, 105}}},
        {"8 bits then 4 bits on Windows keep the box enabled", indexed16Depth4, {click(104), click(106), click(103)},
         {{100, 103, 106}, {102, 105}}},
        {"8 bits on OS/2 leave the box disabled", indexedOS2Depth4, {click(104)}, {{101, 104}, {102, 105, 106}}},
        {"1 bit clears and disables the box", indexed16Rle4, {command(102)}, {{100, 102}, {102, 105, 106}}},
        {"24 bits clear and disable the box", indexed256Rle8, {command(105)}, {{100, 105}, {102, 103, 105, 106}}},
        {"8 bits after 24 enable the box again, clear", indexed256Rle8, {command(105), click(104)},
         {{100, 104}, {102, 103, 105}}},
        {"4 bits after 1 enable the box again", indexed2Depth8, {command(102), click(103)},
         {{100, 103}, {102, 105}}},
        {"the box toggles", indexed16Depth4, {click(106), click(106)}, {{100, 103}, {102, 105}}},
        {"the box toggles while disabled", rgb, {command(106)}, {{100, 105, 106}, {102, 103, 104, 106}}},
        {"other ids change nothing", indexed16Rle4, {command(107), command(99), command(0), command(0xFFFF)},
         {{100, 103, 106}, {102, 105}}},
    };
    return cases;
}

inline const std::vector<ChoiceCase>& choiceCases() {
    using namespace dialogDocuments;
    static const std::vector<ChoiceCase> cases = {
        {"OK at 8 bits with the box checked", indexed256Rle8, {}, IDOK, 8, 1, 0},
        {"OK at 4 bits with the box checked", indexed16Rle4, {}, IDOK, 4, 1, 0},
        {"OK at 4 bits with the box clear", indexed16Depth4, {}, IDOK, 4, 0, 0},
        {"OK at 1 bit", bitmap, {}, IDOK, 1, 0, 0},
        {"OK at 24 bits", rgb, {}, IDOK, 24, 0, 0},
        {"OK at 24 bits ignores a checked box", rgb, {command(106)}, IDOK, 24, 0, 0},
        {"OK after the user picks 4 bits and RLE", indexed2Depth8, {click(103), click(106)}, IDOK, 4, 1, 0},
        {"OK after the user picks OS2", indexed256Rle8, {click(101)}, IDOK, 8, 0, 1},
        {"OK on OS/2 with the box checked by the record", indexedOS2AskingRle, {}, IDOK, 8, 1, 1},
        {"Cancel after changes", indexed256Rle8, {click(101), click(100)}, IDCANCEL, presetDepth, presetCompress,
         presetOS2},
        {"Cancel at once", rgb, {}, IDCANCEL, presetDepth, presetCompress, presetOS2},
    };
    return cases;
}

// A palette whose first `entries` are in use by the module's count: entry 0 black, then distinct
// colours, then black filler. One entry cannot be made so (a black entry 0 is filler too).
inline void fillPaletteInUse(uint8_t palette[3][256], int entries) {
    for (int i = 0; i < 256; ++i) {
        const bool inUse = i > 0 && i < entries;
        palette[0][i] = inUse ? static_cast<uint8_t>(i) : 0;
        palette[1][i] = inUse ? 0x40 : 0;
        palette[2][i] = inUse ? 0x80 : 0;
    }
}
