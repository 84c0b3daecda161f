// The host's four image modes as bmphost moves pictures between them: colours of pixels and
// conversion from one mode to another. Bitmap pixels are 0 for white and 1 for black.
#pragma once

#include <cstdint>
#include <string>

#include "TestHost.h"

struct Colour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// "bitmap", "gray", "indexed" or "rgb".
const char* modeName(int16_t mode);
bool modeFromName(const std::string& name, int16_t* mode);

Colour pixelColour(const HostImage& image, int x, int y);

// The image in another mode, resolution kept: gray levels by luma, bitmap black below level
// 128, indexed with a palette of the colours in order of first appearance. False, with the
// reason, when the colours do not fit an indexed palette.
bool convertMode(const HostImage& image, int16_t mode, HostImage* converted, std::string* problem);

// Whether every entry of the image's palette is a gray level (red, green and blue alike).
bool hasGrayPalette(const HostImage& image);

// The resolution as the host's 16.16 dots per inch, each rounded and held to the host's largest;
// false, the image untouched, unless both are above 0.
bool setDotsPerInch(double x, double y, HostImage* image);

// The palette entries past a file's `entries` (1 to 256): white when one of those is white,
// black otherwise. The module counts a table's trailing run of black or white as unused, all
// but its first black or white entry, so that a file's palette stays as long as it was.
void padPalette(HostImage* image, int entries);

// A gray ramp for gray images and white, black for bitmap images, so that their palettes say
// what their pixels mean.
void setModePalette(HostImage* image);
