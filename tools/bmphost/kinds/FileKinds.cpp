/*
 * Tells kinds of file apart and holds what follows from a kind. Constant tables map extensions,
 * prefixes and first bytes to a FileKind, and the lookups walk them in order and take the first
 * match, so the order of entries can matter. The remaining functions answer from the kind alone,
 * except the mode functions, which also need the image's mode or palette. Nothing here opens a
 * file or keeps state: callers bring the name or the first bytes.
 */
#include "kinds/FileKinds.h"

#include <cctype>
#include <cstring>

#include "base/ResultCodes.h"
#include "pixels/ImageModes.h"

namespace {

struct NamedKind {
    const char* name;  // an extension with its dot, or a prefix without its colon
    FileKind kind;
};

// The kinds bmphost writes come first: extensionOf gives the first extension of a kind.
const NamedKind extensionKinds[] = {
    {".bmp", fileBmp},   {".rle", fileBmp},   {".dib", fileBmp},  {".png", filePng},   {".pbm", filePbm},
    {".pgm", filePgm},   {".ppm", filePpm},   {".pnm", filePnm},  {".jpg", fileJpeg},  {".jpeg", fileJpeg},
    {".jpe", fileJpeg},  {".gif", fileGif},   {".tif", fileTiff}, {".tiff", fileTiff}, {".webp", fileWebp},
    {".pam", filePam},
};

// In lower case, because kindPrefixOf lowers the argument before comparing. The whole prefix must
// match, so order does not matter here.
const NamedKind prefixKinds[] = {
    {"bmp", fileBmp},   {"png", filePng},  {"pnm", filePnm},  {"ppm", filePpm},   {"pgm", filePgm},
    {"pbm", filePbm},   {"jpeg", fileJpeg}, {"jpg", fileJpeg}, {"gif", fileGif},   {"tiff", fileTiff},
    {"tif", fileTiff},  {"webp", fileWebp}, {"pam", filePam},
};

// The length is stored because a signature may hold a zero byte: strlen would give 3 for TIFF's
// "II*\0", not 4.
struct Signature {
    FileKind kind;
    const char* bytes;  // `length` bytes at byte `at` of the file
    size_t length;
    size_t at;
};

const Signature signatures[] = {
    {filePng, "\x89PNG\r\n\x1a\n", 8, 0},
    {fileJpeg, "\xff\xd8\xff", 3, 0},
    {fileGif, "GIF87a", 6, 0},
    {fileGif, "GIF89a", 6, 0},
    {fileTiff, "II*\0", 4, 0},
    {fileTiff, "MM\0*", 4, 0},
    {fileWebp, "WEBP", 4, 8},  // in a RIFF file
    {filePam, "P7\n", 3, 0},
};

// fileUnknown has no entry, and kindName falls through to "unknown" for it.
const struct {
    FileKind kind;
    const char* name;
} kindNames[] = {
    {fileBmp, "BMP"},   {filePng, "PNG"},   {filePbm, "PBM"},  {filePgm, "PGM"},   {filePpm, "PPM"},
    {filePnm, "PNM"},   {fileJpeg, "JPEG"}, {fileGif, "GIF"},  {fileTiff, "TIFF"}, {fileWebp, "WebP"},
    {filePam, "PAM"},   {fileNull, "null:"},
};

// The two letters a BMP file starts with: a picture, or one of OS/2's icons and pointers, which
// the module names when it refuses them.
const char* const bmpTypes[] = {"BM", "BA", "CI", "CP", "IC", "PT"};

std::string lowerCase(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values other than EOF, and a char above 127 may be
        // negative, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    // Strictly longer, so a file called just ".png" has no kind by its name.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether `head` holds `count` bytes of `signature` at byte `at`.
bool startsWith(const Bytes& head, size_t at, const char* signature, size_t count) {
    // The size is tested first, so a short or empty head is no match and is never read past its
    // end. WebP, 4 bytes at byte 8, needs 12.
    return head.size() >= at + count && std::memcmp(head.data() + at, signature, count) == 0;
}

}  // namespace

FileKind fileKindOf(const std::string& name) {
    // Compared before lowering, so only this exact spelling discards.
    if (name == "null:") {
        return fileNull;
    }
    const std::string lower = lowerCase(name);
    for (const NamedKind& entry : extensionKinds) {
        if (endsWith(lower, entry.name)) {
            return entry.kind;
        }
    }
    return fileUnknown;
}

FileKind kindPrefixOf(const std::string& arg, std::string* path) {
    const size_t colon = arg.find(':');
    if (colon == std::string::npos) {
        return fileUnknown;
    }
    // "png:in.dat" gives filePng and "in.dat". In "c:\a.bmp" the prefix is "c", which is in no
    // table, so the argument stays a plain path.
    const std::string prefix = lowerCase(arg.substr(0, colon));
    for (const NamedKind& entry : prefixKinds) {
        if (prefix == entry.name) {
            *path = arg.substr(colon + 1);
            return entry.kind;
        }
    }
    return fileUnknown;
}

FileKind kindOfContent(const Bytes& head) {
    for (const Signature& signature : signatures) {
        if (startsWith(head, signature.at, signature.bytes, signature.length)) {
            return signature.kind;
        }
    }
    for (const char* type : bmpTypes) {
        if (startsWith(head, 0, type, 2)) {
            return fileBmp;
        }
    }
    // Needs whitespace after the digit, so "P6\n" is PNM and "P6x" is not. P7 is outside the range
    // and has its own signature above.
    const bool pnm = head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
                     std::isspace(head[2]) != 0;
    return pnm ? filePnm : fileUnknown;
}

const char* kindName(FileKind kind) {
    for (const auto& entry : kindNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return "unknown";
}

const char* extensionOf(FileKind kind) {
    // The first entry wins: fileJpeg gives ".jpg", not ".jpeg". A kind with no entry, such as
    // fileNull, gives an empty string.
    for (const NamedKind& entry : extensionKinds) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return "";
}

bool isPnmKind(FileKind kind) {
    return kind == filePbm || kind == filePgm || kind == filePpm || kind == filePnm;
}

bool isReadableKind(FileKind kind) {
    return kind != fileUnknown && kind != fileNull;
}

bool isWritableKind(FileKind kind) {
    return kind == fileBmp || kind == filePng || isPnmKind(kind) || kind == fileNull;
}

bool mayBeTransparent(FileKind kind) {
    return kind == filePng || kind == fileGif || kind == fileTiff || kind == fileWebp || kind == filePam;
}

const char* readerLeftOut(FileKind kind) {
    // The Windows build links only the libraries it builds from source (cmake/Jpeg.cmake ...).
    switch (kind) {
#if !BMPHOST_READS_JPEG
        case fileJpeg:
            return "JPEG files are not read by this build of bmphost, which leaves out libjpeg-turbo; convert them "
                   "with the Linux build, or to PNG first";
#endif
#if !BMPHOST_READS_TIFF
        case fileTiff:
            return "TIFF files are not read by this build of bmphost, which leaves out libtiff; convert them with "
                   "the Linux build, or to PNG first";
#endif
#if !BMPHOST_READS_WEBP
        case fileWebp:
            return "WebP files are not read by this build of bmphost, which leaves out libwebp; convert them with "
                   "the Linux build, or to PNG first";
#endif
        // Also takes the kinds whose case was compiled in only for builds without their library.
        default:
            return nullptr;
    }
}

int16_t modeForKind(FileKind kind, int16_t mode) {
    switch (kind) {
        case filePbm:
            return modeBitmap;
        case filePgm:
            return modeGray;
        case filePpm:
            return modeRGB;
        case filePnm:
            return mode == modeIndexed ? int16_t(modeRGB) : mode;
        default:
            return mode;
    }
}

int16_t modeForFile(FileKind kind, const HostImage& image) {
    const bool grayFile = kind == filePng || kind == filePnm;
    // Must come before modeForKind, which would make an indexed image RGB for PNM. With an
    // all-gray palette, .pnm gets gray, while .ppm is not in grayFile and still gets RGB.
    if (grayFile && image.mode == modeIndexed && hasGrayPalette(image)) {
        return modeGray;
    }
    return modeForKind(kind, image.mode);
}
