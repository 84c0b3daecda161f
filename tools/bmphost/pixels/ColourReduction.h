// A picture of any mode reduced to an indexed one of at most N colours. A picture that has no
// more colours keeps them exactly; any other is quantized by libimagequant, which picks the
// palette for the picture and maps each pixel to it, with Floyd-Steinberg dithering if asked.
//
// One environment variable is a test hook, read nowhere else:
//   BMPHOST_COLOUR_BAND_PIXELS=N   pictures go to libimagequant in bands of N pixels (below
//                                  its own 2^24), so that tests reach the margin quickly
#pragma once

#include <functional>
#include <string>

#include "TestHost.h"

// A picture read band by band, top row first, as many times over as the reduction needs, so
// that no more of it is held than a band.
class BandSource {
public:
    // Each band: `count` rows of an image, from its row `top` on, that are the picture's rows
    // from `y` on. False to stop the pass.
    typedef std::function<bool(const HostImage& band, int top, int y, int count)> BandTaker;

    virtual ~BandSource() = default;
    // The picture: mode, size, palette and resolution (no pixels).
    virtual const HostImage& description() const = 0;
    // One pass from the first row, in bands of `rows` rows (the last may have fewer). False
    // when `take` stopped it, or with the reason the reading failed ("cancelled" once
    // interrupted).
    virtual bool pass(int rows, const BandTaker& take, std::string* problem) = 0;
};

// Where a reduction puts the picture it makes, band by band from the top: `band` holds the
// picture's rows from `y` on, in the mode the picture ends in (indexed, or bitmap for black
// and white). A row comes again only when the palette is chosen anew, with black among its
// colours, after a picture of one band was mapped. False with the reason.
typedef std::function<bool(const HostImage& band, int y, std::string* problem)> ReducedRows;

// False after telling why, naming `name`. With `blackAndWhite` the two colours are black and
// white and the picture becomes a bitmap image, the one mode written at 1 bit.
bool reduceColours(int colours, bool dither, bool blackAndWhite, const std::string& name, HostImage* image);
// The same from a picture read twice over, band by band, into `image`: only the reduced
// image is held. The exit status: 0, 1 after telling why, 128 + N once interrupted.
int reduceColoursByBands(int colours, bool dither, bool blackAndWhite, const std::string& name, BandSource* source,
                         HostImage* image);
// The same with the reduced rows given to `keep` as they are made, and `reduced` the picture's
// description (mode, size, palette and resolution, no pixels): no more of either picture is
// held than a band.
int reduceColoursIntoRows(int colours, bool dither, bool blackAndWhite, const std::string& name, BandSource* source,
                          const ReducedRows& keep, HostImage* reduced);
