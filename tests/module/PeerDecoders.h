// Independent decoders run as programs on the native build: Pillow and ImageMagick. Each
// turns a batch of files into RGB pixels, top row first, in one run.
#pragma once

#if !defined(_WIN32)

#include <cstdint>
#include <string>
#include <vector>

struct PeerPixels {
    bool decoded = false;
    std::string error;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
};

std::vector<PeerPixels> decodeWithPillow(const std::vector<std::string>& paths);
std::vector<PeerPixels> decodeWithImageMagick(const std::vector<std::string>& paths);

#endif
