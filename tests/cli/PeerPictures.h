// Pictures of every kind bmphost reads besides BMP, PNG and PNM, written by Pillow (and one by
// ImageMagick) from one drawing, each with its pixels as Pillow decodes it: the peers the
// tests of those kinds compare bmphost with. Native only: the peers are Debian's programs.
#pragma once

#include <string>
#include <vector>

#include "CliFiles.h"

struct PeerPicture {
    std::string name;  // in the folder: "photo.jpg", "animated.gif" ...
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // the first frame or page, as the peer decodes it, top row first
};

// The pictures written into the folder; empty, with the reason in `error`, when the peers did
// not run.
std::vector<PeerPicture> writePeerPictures(const TempFolder& folder, std::string* error);

// The peer's pixels composited over a background as bmphost composites transparency.
std::vector<Rgb> compositedOver(const PeerPicture& picture, Rgb background);
