// What a file of a kind other than BMP says of its picture, as bmphost info shows it.
#pragma once

#include <string>

struct PictureFacts {
    const char* kind = "";      // "PNG", "JPEG", "GIF", "TIFF", "WebP", "PBM" ... "PAM"
    std::string form;           // how it is stored: "baseline", "interlaced", "LZW", "lossless", "P6" ...
    std::string samples;        // "RGB", "gray", "gray and alpha", "RGB and alpha", "palette", "CMYK" ...
    int bitsPerSample = 8;
    int depth = 24;             // bits a pixel as stored
    int paletteEntries = 0;     // 0: none
    bool resolution = false;    // the file gave it; otherwise the host's 72 dpi
    int frames = 1;             // GIF's frames, TIFF's pages, an animated WebP's frames
    const char* frameWord = "frame";  // "frame" or "page"
    std::string restProblem;    // why the frames after the first could not be counted; empty when they were
};
