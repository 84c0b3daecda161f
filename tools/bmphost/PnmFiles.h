// Netpbm files: PBM (P1, P4) as bitmap images, PGM (P2, P5) as gray, PPM (P3, P6) as RGB.
// Samples of up to 16 bits are read and scaled to 8; the binary forms are written.
#pragma once

#include <string>

#include "TestHost.h"
#include "WholeFiles.h"

bool decodePnm(const Bytes& file, HostImage* image, std::string* error);
// P4 for a bitmap image, P5 for gray, P6 for RGB; the image must be in one of these modes.
Bytes encodePnm(const HostImage& image);
