// A picture of any mode reduced to an indexed one of at most N colours. A picture that has no
// more colours keeps them exactly; any other is quantized by libimagequant, which picks the
// palette for the picture and maps each pixel to it, with Floyd-Steinberg dithering if asked.
#pragma once

#include <string>

#include "TestHost.h"

// False after telling why, naming `name`. With `blackAndWhite` the two colours are black and
// white and the picture becomes a bitmap image, the one mode written at 1 bit.
bool reduceColours(int colours, bool dither, bool blackAndWhite, const std::string& name, HostImage* image);
