// Colours as the command line names them.
#pragma once

#include <string>

#include "pixels/ImageModes.h"

// "white", "black", or six hexadecimal digits after an optional '#'. False for anything else.
bool parseColourName(const std::string& text, Colour* colour);
