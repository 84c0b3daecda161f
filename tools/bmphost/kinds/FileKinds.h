// The kind of file an argument stands for: forced by a prefix ("png:in.dat"), told by the
// file's first bytes, or by its name's extension; "null:" is the output that discards, "-"
// standard input or, after a prefix, standard output.
#pragma once

#include <cstdint>
#include <string>

#include "process/WholeFiles.h"
#include "TestHost.h"

enum FileKind {
    fileUnknown,
    fileBmp,   // .bmp, .rle, .dib: always through the module
    filePng,
    filePbm,   // bitmap
    filePgm,   // grayscale
    filePpm,   // colour
    filePnm,   // PBM, PGM or PPM by the image's mode
    fileNull,  // decoded fully, then discarded
    // Read only.
    fileJpeg,
    fileGif,
    fileTiff,
    fileWebp,
    filePam,   // PNM's arbitrary map (P7), told by its first bytes
};

// The bytes that tell a file's kind: PNG's signature is the longest looked for.
const size_t kindHeadBytes = 16;

FileKind fileKindOf(const std::string& name);
// "bmp:", "png:", "pnm:", "ppm:", "pgm:", "pbm:", "jpeg:" ("jpg:"), "gif:", "tiff:" ("tif:"),
// "webp:" or "pam:" (any case) at the start of `arg`: the kind, with the rest in `path`.
// fileUnknown, `path` untouched, when there is none.
FileKind kindPrefixOf(const std::string& arg, std::string* path);
// By the file's first bytes: BMP, PNG, JPEG, GIF, TIFF, WebP, PAM, or PNM of the other
// flavours (as filePnm); fileUnknown otherwise.
FileKind kindOfContent(const Bytes& head);
// "BMP", "PNG", "PNM", "JPEG", ...: the kind as people name it.
const char* kindName(FileKind kind);
// The extension bmphost gives a file of the kind: ".bmp", ".png", ".pnm" ...
const char* extensionOf(FileKind kind);
// Whether the kind is PBM, PGM, PPM or PNM.
bool isPnmKind(FileKind kind);
// Whether a file of the kind can be read: every kind but fileUnknown and fileNull (the build
// may still leave out its library: readerLeftOut).
bool isReadableKind(FileKind kind);
// Whether a file of the kind can be written: BMP, PNG, PNM of any flavour, and null:.
bool isWritableKind(FileKind kind);
// Whether a file of the kind may hold transparent pixels: PNG, GIF, TIFF, WebP and PAM.
bool mayBeTransparent(FileKind kind);
// For a kind whose library this build of bmphost leaves out, the sentence that says so;
// nullptr when the build reads it.
const char* readerLeftOut(FileKind kind);
// The mode an image of `mode` takes in a file of the kind: PBM bitmap, PGM gray, PPM RGB; PNM
// keeps bitmap and gray and takes indexed images as RGB; PNG and BMP keep all four.
int16_t modeForKind(FileKind kind, int16_t mode);
// The mode the image takes in a file of the kind: as modeForKind, but an indexed image whose
// palette is all gray becomes gray in PNG and PNM files, which hold gray without a palette.
int16_t modeForFile(FileKind kind, const HostImage& image);
