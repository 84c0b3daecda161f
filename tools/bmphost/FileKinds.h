// The kind of file a name stands for, by its extension; "null:" is the output that discards.
#pragma once

#include <cstdint>
#include <string>

enum FileKind {
    fileUnknown,
    fileBmp,   // .bmp, .rle, .dib: always through the module
    filePng,
    filePbm,   // bitmap
    filePgm,   // grayscale
    filePpm,   // colour
    filePnm,   // PBM, PGM or PPM by the image's mode
    fileNull,  // decoded fully, then discarded
};

FileKind fileKindOf(const std::string& name);
// Whether a file of the kind can be read: PNM of any flavour, BMP and PNG.
bool isReadableKind(FileKind kind);
// The mode an image of `mode` takes in a file of the kind: PBM bitmap, PGM gray, PPM RGB; PNM
// keeps bitmap and gray and takes indexed images as RGB; PNG and BMP keep all four.
int16_t modeForKind(FileKind kind, int16_t mode);
