// The kind of file an argument stands for: forced by a prefix ("png:in.dat"), told by the
// file's first bytes, or by its name's extension; "null:" is the output that discards, "-"
// standard input or, after a prefix, standard output.
#pragma once

#include <cstdint>
#include <string>

#include "TestHost.h"
#include "WholeFiles.h"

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

// The bytes that tell a file's kind: PNG's signature is the longest looked for.
const size_t kindHeadBytes = 16;

FileKind fileKindOf(const std::string& name);
// "bmp:", "png:", "pnm:", "ppm:", "pgm:" or "pbm:" (any case) at the start of `arg`: the kind,
// with the rest in `path`. fileUnknown, `path` untouched, when there is none.
FileKind kindPrefixOf(const std::string& arg, std::string* path);
// BMP, PNG or PNM (any flavour, as filePnm) by the file's first bytes; fileUnknown otherwise.
FileKind kindOfContent(const Bytes& head);
// "JPEG", "GIF", "TIFF" or "WebP" when the first bytes, or else the name, say the file is one
// of those kinds bmphost does not read; nullptr otherwise.
const char* unreadFormatOf(const Bytes& head, const std::string& name);
// The extension bmphost gives a file of the kind: ".bmp", ".png", ".pnm" ...
const char* extensionOf(FileKind kind);
// Whether the kind is PBM, PGM, PPM or PNM.
bool isPnmKind(FileKind kind);
// Whether a file of the kind can be read: PNM of any flavour, BMP and PNG.
bool isReadableKind(FileKind kind);
// The mode an image of `mode` takes in a file of the kind: PBM bitmap, PGM gray, PPM RGB; PNM
// keeps bitmap and gray and takes indexed images as RGB; PNG and BMP keep all four.
int16_t modeForKind(FileKind kind, int16_t mode);
// The mode the image takes in a file of the kind: as modeForKind, but an indexed image whose
// palette is all gray becomes gray in PNG and PNM files, which hold gray without a palette.
int16_t modeForFile(FileKind kind, const HostImage& image);
