/*
 * Maps prefixes, extensions and first bytes to a FileKind, and a FileKind to the mode an image
 * takes in such a file. The lookups walk small tables and take the first match, with names put in
 * lower case beforehand, so table entries must be lower case. Callers combine the lookups
 * themselves: a prefix, the content and the name are separate questions, and fileUnknown means
 * that the one asked gave no answer.
 */
#include "FileKinds.h"

#include <cctype>
#include <cstring>

#include "ImageModes.h"
#include "entry/ResultCodes.h"

namespace {

struct NamedKind {
    const char* name;  // an extension with its dot, or a prefix without its colon
    FileKind kind;
};

// The order matters to extensionOf, which returns the first entry of a kind: ".bmp" has to stand
// before ".rle" and ".dib".
const NamedKind extensionKinds[] = {
    {".bmp", fileBmp}, {".rle", fileBmp}, {".dib", fileBmp}, {".png", filePng}, {".pbm", filePbm},
    {".pgm", filePgm}, {".ppm", filePpm}, {".pnm", filePnm},
};

const NamedKind prefixKinds[] = {
    {"bmp", fileBmp}, {"png", filePng}, {"pnm", filePnm}, {"ppm", filePpm}, {"pgm", filePgm}, {"pbm", filePbm},
};

struct UnreadFormat {
    const char* name;
    const char* signature;  // `length` bytes at byte `at` of the file
    // Given explicitly because the TIFF signatures contain a zero byte, at which strlen would
    // stop.
    size_t length;
    size_t at;
    const char* extensions[3];
};

const UnreadFormat unreadFormats[] = {
    {"JPEG", "\xff\xd8\xff", 3, 0, {".jpg", ".jpeg", ".jpe"}},
    {"GIF", "GIF8", 4, 0, {".gif", nullptr, nullptr}},
    {"TIFF", "II*\0", 4, 0, {".tif", ".tiff", nullptr}},
    {"TIFF", "MM\0*", 4, 0, {".tif", ".tiff", nullptr}},
    {"WebP", "WEBP", 4, 8, {".webp", nullptr, nullptr}},  // in a RIFF file
};

const uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The two letters a BMP file starts with: a picture, or one of OS/2's icons and pointers, which
// the module names when it refuses them.
const char* const bmpTypes[] = {"BM", "BA", "CI", "CP", "IC", "PT"};

std::string lowerCase(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char may hold for bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    // The name must be longer than the ending, so a file called just ".png" has no kind.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether `head` holds `count` bytes of `signature` at byte `at`.
bool startsWith(const Bytes& head, size_t at, const char* signature, size_t count) {
    // A head that is too short is no match, and the length test keeps memcmp within the buffer.
    // WebP needs 8 + 4 = 12 bytes, which kindHeadBytes covers.
    return head.size() >= at + count && std::memcmp(head.data() + at, signature, count) == 0;
}

}  // namespace

FileKind fileKindOf(const std::string& name) {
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
    // Only the text before the first colon is looked up: "png:a:b" gives the path "a:b", while
    // "C:\\a.bmp" has the prefix "c", matches nothing and remains an ordinary path.
    const size_t colon = arg.find(':');
    if (colon == std::string::npos) {
        return fileUnknown;
    }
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
    if (startsWith(head, 0, reinterpret_cast<const char*>(pngSignature), sizeof pngSignature)) {
        return filePng;
    }
    for (const char* type : bmpTypes) {
        if (startsWith(head, 0, type, 2)) {
            return fileBmp;
        }
    }
    // 'P', a digit from 1 to 6 and white space, as in "P4\n". The white space keeps text such as
    // "P4x" from passing for a picture.
    const bool pnm = head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
                     std::isspace(head[2]) != 0;
    return pnm ? filePnm : fileUnknown;
}

const char* unreadFormatOf(const Bytes& head, const std::string& name) {
    for (const UnreadFormat& format : unreadFormats) {
        if (startsWith(head, format.at, format.signature, format.length)) {
            return format.name;
        }
    }
    // Recognised content overrules the name, so a PNG file called "a.jpg" is not refused as JPEG.
    // The names below count only for unknown or empty content.
    if (kindOfContent(head) != fileUnknown) {
        return nullptr;
    }
    const std::string lower = lowerCase(name);
    for (const UnreadFormat& format : unreadFormats) {
        for (const char* extension : format.extensions) {
            if (extension != nullptr && endsWith(lower, extension)) {
                return format.name;
            }
        }
    }
    return nullptr;
}

const char* extensionOf(FileKind kind) {
    for (const NamedKind& entry : extensionKinds) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    // fileUnknown and fileNull have no entry in the table and get an empty extension.
    return "";
}

bool isPnmKind(FileKind kind) {
    return kind == filePbm || kind == filePgm || kind == filePpm || kind == filePnm;
}

bool isReadableKind(FileKind kind) {
    return kind != fileUnknown && kind != fileNull;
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
            // PNM files have no palette, so indexed pixels have to be written as RGB; the other
            // modes stay.
            return mode == modeIndexed ? int16_t(modeRGB) : mode;
        default:
            return mode;
    }
}

int16_t modeForFile(FileKind kind, const HostImage& image) {
    const bool grayFile = kind == filePng || kind == filePnm;
    // Must come before modeForKind, which would make the same image RGB in a PNM file and leave it
    // indexed in a PNG.
    if (grayFile && image.mode == modeIndexed && hasGrayPalette(image)) {
        return modeGray;
    }
    return modeForKind(kind, image.mode);
}
