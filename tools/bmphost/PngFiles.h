// PNG files through stb's decoder and encoder: gray files open as gray images, all others as
// RGB; transparency is flattened onto white, as BMP has none. Written: 8-bit gray for bitmap
// and gray images, 8-bit RGB for the others.
#pragma once

#include <string>

#include "TestHost.h"
#include "WholeFiles.h"

bool decodePng(const Bytes& file, HostImage* image, std::string* error);
// The image must be gray or RGB.
bool encodePng(const HostImage& image, Bytes* file, std::string* error);
