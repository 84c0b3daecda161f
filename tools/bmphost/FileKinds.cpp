#include "FileKinds.h"

#include <cctype>

#include "entry/ResultCodes.h"

namespace {

struct ExtensionKind {
    const char* extension;
    FileKind kind;
};

const ExtensionKind extensionKinds[] = {
    {".bmp", fileBmp}, {".rle", fileBmp}, {".dib", fileBmp}, {".png", filePng}, {".pbm", filePbm},
    {".pgm", filePgm}, {".ppm", filePpm}, {".pnm", filePnm},
};

std::string lowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

FileKind fileKindOf(const std::string& name) {
    if (name == "null:") {
        return fileNull;
    }
    const std::string lower = lowerCase(name);
    for (const ExtensionKind& entry : extensionKinds) {
        const std::string extension = entry.extension;
        if (lower.size() > extension.size() && lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0) {
            return entry.kind;
        }
    }
    return fileUnknown;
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
            return mode == modeIndexed ? int16_t(modeRGB) : mode;
        default:
            return mode;
    }
}
