// How many palette entries of an indexed image the module counts as in use when it picks the
// depth of a save, and the sentence that says why, for a person who sees fewer colours.
#pragma once

#include <string>

#include "TestHost.h"

struct PaletteUse {
    int count;       // entries in use: up to the highest of the three below
    int lastColour;  // the last entry before the run of black or white that fills the table
    int firstBlack;  // -1 when the table holds no black
    int firstWhite;  // -1 when the table holds no white
};

PaletteUse paletteUseOf(const HostImage& image);

// "4 bits hold 16 palette entries, and 17 are in use: ..." with the entries that count.
std::string paletteUseNote(const HostImage& image);
