// A picture of any mode reduced to an indexed one of at most N colours. A picture that has no
// more colours keeps them exactly; any other is quantized by libimagequant, which picks the
// palette for the picture and maps each pixel to it, with Floyd-Steinberg dithering if asked.
#pragma once

#include <string>

#include "TestHost.h"

// A picture read band by band, top row first, as many times over as the reduction needs, so
// that no more of it is held than a band.
class BandSource {
public:
    virtual ~BandSource() = default;
    // The picture: mode, size, palette and resolution (no pixels).
    virtual const HostImage& description() const = 0;
    // Back to the first row; false with the reason.
    virtual bool restart(std::string* problem) = 0;
    // The next `rows` rows: an image holding them from its row `*top` on. False with the
    // reason ("cancelled" once interrupted).
    virtual bool next(int rows, const HostImage** band, int* top, std::string* problem) = 0;
};

// False after telling why, naming `name`. With `blackAndWhite` the two colours are black and
// white and the picture becomes a bitmap image, the one mode written at 1 bit.
bool reduceColours(int colours, bool dither, bool blackAndWhite, const std::string& name, HostImage* image);
// The same from a picture read twice over, band by band, into `image`: only the reduced
// image is held. The exit status: 0, 1 after telling why, 128 + N once interrupted.
int reduceColoursByBands(int colours, bool dither, bool blackAndWhite, const std::string& name, BandSource* source,
                         HostImage* image);
