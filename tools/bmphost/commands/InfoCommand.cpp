// bmphost info: what each file holds, its kind told by its first bytes as convert tells it. A
// BMP is opened through the module, and shows what the module told the host; a file of
// another kind is read by its reader as far as its header (a GIF to its end, counting its
// frames), no pixel decoded.
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/ResultCodes.h"
#include "commandline/InfoFormat.h"
#include "commandline/Usage.h"
#include "commands/Commands.h"
#include "format/BmpSizes.h"
#include "kinds/FileKinds.h"
#include "kinds/PngFiles.h"
#include "kinds/RowReader.h"
#include "module/ModuleHost.h"
#include "module/RefusalReason.h"
#include "module/ResultNames.h"
#include "pixels/ImageModes.h"
#include "process/ExitStatus.h"
#include "process/InputStream.h"
#include "process/Interrupt.h"
#include "process/ProgressBar.h"
#include "process/Report.h"
#include "process/WholeFiles.h"

namespace {

// A file's fields, whatever its kind.
struct FileInfo {
    std::string file;
    const char* kind = "";
    std::string form;           // BMP: its compression
    int width = 0;
    int height = 0;
    int depth = 0;
    std::string samples;        // empty for BMP, whose depth says it
    int bitsPerSample = 0;
    int paletteEntries = -1;    // -1: none
    int32_t resX = 0;           // 16.16 dots per inch, as the picture opens
    int32_t resY = 0;
    // When false, resX and resY still hold the resolution the picture opens with, so they are
    // filled either way and only the wording changes.
    bool resolutionInFile = false;
    int frames = 1;
    // The singular; printText adds the "s", so "frame" is shown as "frames".
    const char* frameWord = "frame";
    // Set by bmpInfoOf from the module's figures, and for other kinds by lookAtPicture after
    // pictureInfoOf has filled the rest.
    int64_t fileBytes = -1;
    int16_t opensAs = modeRGB;
    // BMP only: what the module told the host.
    bool bmp = false;
    bool os2 = false;
    int headerBytes = 0;
    bool topDown = false;
    uint32_t pixelDataOffset = 0;
};

// A file refused: the code's name (null when the module was never asked), the reason, and the
// message on standard error when it says more than the reason.
struct Refused {
    // JSON rather than a string, so that null and a name can both go into the "refused" object as
    // they are.
    nlohmann::ordered_json code;
    std::string reason;
    // Standard error gets this when it is not empty and the reason otherwise; the JSON form
    // carries the reason alone.
    std::string message;
};

// 16.16 fixed point as a decimal, without trailing zeros.
std::string dotsPerInch(int32_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value / 65536.0);
    std::string shown = text;
    // Three decimals are always printed, so a point stands before the zeros and stops the loop:
    // 4718592 is "72.000", then "72.", then "72", while 300 keeps its own zeros.
    while (shown.back() == '0') {
        shown.pop_back();
    }
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown;
}

// Rounded to the three decimals that dotsPerInch prints, so both forms show the same figure:
// 4719182 / 65536 is 72.0090027, given as 72.009.
double dotsPerInchNumber(int32_t value) {
    return std::round(value / 65536.0 * 1000) / 1000;
}

// Only the two run-length values are told apart. The name goes to FileInfo::form, which the text
// shows on the depth line and the JSON under "compression".
const char* compressionName(uint32_t compression) {
    switch (compression) {
        case compressRle8:
            return "RLE8";
        case compressRle4:
            return "RLE4";
        default:
            return "uncompressed";
    }
}

// Takes size, resolution and mode from the image the module made, and the rest from the header
// fields it reported.
FileInfo bmpInfoOf(const std::string& file, const ModuleHost::Opened& opened) {
    const BmpInfo& info = opened.info;
    FileInfo shown;
    shown.file = file;
    shown.kind = "BMP";
    shown.bmp = true;
    shown.form = compressionName(info.biCompression);
    shown.width = opened.image.cols;
    shown.height = opened.image.rows;
    shown.depth = info.biBitCount;
    // Above 8 bits a pixel holds its colour itself, so -1 marks the palette as none; otherwise the
    // count is the one the module reported.
    shown.paletteEntries = info.biBitCount > 8 ? -1 : static_cast<int>(info.biClrUsed);
    shown.resX = opened.image.resX;
    shown.resY = opened.image.resY;
    // One axis that is not zero is enough to count as a resolution in the file.
    shown.resolutionInFile = info.biXPelsPerMeter != 0 || info.biYPelsPerMeter != 0;
    shown.fileBytes = info.fileSize;
    shown.opensAs = opened.image.mode;
    shown.os2 = info.isOS2;
    // paletteOffset counts from the start of the file, so the file header comes off: a palette at
    // byte 54, less BMP's 14-byte file header, means a 40-byte header.
    shown.headerBytes = info.paletteOffset - fileHeaderBytes;
    // BMP marks rows stored from the top by a negative height, so the sign must be read from the
    // header field.
    shown.topDown = info.biHeight < 0;
    shown.pixelDataOffset = info.bitsOffset;
    return shown;
}

// Leaves `bmp` false, which makes printText and jsonOf take their branch for other kinds, and
// leaves fileBytes at -1 for the caller to set.
FileInfo pictureInfoOf(const std::string& file, const HostImage& description, const PictureFacts& facts) {
    FileInfo shown;
    shown.file = file;
    shown.kind = facts.kind;
    shown.form = facts.form;
    shown.width = description.cols;
    shown.height = description.rows;
    shown.depth = facts.depth;
    shown.samples = facts.samples;
    shown.bitsPerSample = facts.bitsPerSample;
    // A reader's count of 0 becomes -1, the one mark for "none" that the output code tests.
    shown.paletteEntries = facts.paletteEntries > 0 ? facts.paletteEntries : -1;
    shown.resX = description.resX;
    shown.resY = description.resY;
    shown.resolutionInFile = facts.resolution;
    shown.frames = facts.frames;
    shown.frameWord = facts.frameWord;
    shown.opensAs = description.mode;
    return shown;
}

void printText(const FileInfo& info) {
    std::printf("%s\n", info.file.c_str());
    // A BMP's form waits for the depth line; another kind's follows its name, as in "GIF, GIF89a,
    // interlaced". The temporary string lives until printf returns, so its c_str() stays valid.
    std::printf("  kind         %s%s\n", info.kind, info.bmp || info.form.empty() ? "" : (", " + info.form).c_str());
    if (info.bmp) {
        std::printf("  platform     %s, %d-byte header\n", info.os2 ? "OS/2" : "Windows", info.headerBytes);
        std::printf("  size         %d x %d, %s\n", info.width, info.height, info.topDown ? "top-down" : "bottom-up");
        std::printf("  depth        %d bit%s, %s\n", info.depth, info.depth == 1 ? "" : "s", info.form.c_str());
    } else {
        std::printf("  size         %d x %d\n", info.width, info.height);
        // A palette, when there is one, decides the wording; samples and bitsPerSample are shown
        // only without one.
        const std::string each = info.paletteEntries >= 0 ? std::string("indices into a palette")
                                 : info.samples + ", " + std::to_string(info.bitsPerSample) +
                                       (info.bitsPerSample == 1 ? " bit a sample" : " bits a sample");
        std::printf("  depth        %d bit%s, %s\n", info.depth, info.depth == 1 ? "" : "s", each.c_str());
    }
    if (info.paletteEntries < 0) {
        std::printf("  palette      none\n");
    } else {
        std::printf("  palette      %d entries\n", info.paletteEntries);
    }
    if (!info.resolutionInFile) {
        std::printf("  resolution   none in the file (opens at the host's %s dpi)\n", dotsPerInch(info.resX).c_str());
    } else {
        std::printf("  resolution   %s x %s dpi\n", dotsPerInch(info.resX).c_str(), dotsPerInch(info.resY).c_str());
    }
    if (info.frames > 1) {
        // Twelve columns and a space put the number in the column where the fixed labels above
        // have their values.
        std::printf("  %-12s %d (opens the first)\n", (std::string(info.frameWord) + "s").c_str(), info.frames);
    }
    if (info.bmp) {
        std::printf("  pixel data   at byte %u\n", info.pixelDataOffset);
    }
    // int64_t is not long long on every platform, so the cast keeps the argument in step with
    // %lld.
    std::printf("  file         %lld bytes\n", static_cast<long long>(info.fileBytes));
    std::printf("  opens as     %s image\n", modeName(info.opensAs));
}

// The text form's fields, numbers as numbers.
nlohmann::ordered_json jsonOf(const FileInfo& info) {
    // An ordered_json keeps keys in the order they are first assigned, so the order of the
    // statements below is the order of the output.
    nlohmann::ordered_json object;
    object["file"] = info.file;
    object["kind"] = info.kind;
    // The keys differ by kind: platform, headerBytes, rowOrder, compression and pixelDataOffset
    // belong to BMP; form, samples, bitsPerSample and frames to the others.
    if (info.bmp) {
        object["platform"] = info.os2 ? "OS/2" : "Windows";
        object["headerBytes"] = info.headerBytes;
    } else {
        object["form"] = info.form;
    }
    object["width"] = info.width;
    object["height"] = info.height;
    if (info.bmp) {
        object["rowOrder"] = info.topDown ? "top-down" : "bottom-up";
    }
    object["depth"] = info.depth;
    if (info.bmp) {
        object["compression"] = info.form;
    } else {
        object["samples"] = info.samples;
        object["bitsPerSample"] = info.bitsPerSample;
    }
    // The internal -1 is written as null. Both branches are wrapped because the conditional needs
    // one common type.
    object["paletteEntries"] =
        info.paletteEntries < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(info.paletteEntries);
    // Each inner list is a string and a value, which the library takes as a key with its value, so
    // this builds an object and not an array.
    object["resolution"] = {{"dpiX", dotsPerInchNumber(info.resX)},
                            {"dpiY", dotsPerInchNumber(info.resY)},
                            {"inFile", info.resolutionInFile}};
    if (info.bmp) {
        object["pixelDataOffset"] = info.pixelDataOffset;
    } else {
        object["frames"] = info.frames;
    }
    object["fileBytes"] = info.fileBytes;
    object["opensAs"] = modeName(info.opensAs);
    return object;
}

std::string formatted(const std::string& pattern, const FileInfo& info) {
    // The lambda's return type is deduced, so every case must give a std::string; that is why the
    // plain C strings are wrapped.
    return expandFormat(pattern, [&info](char letter) {
        switch (letter) {
            case 'f':
                return info.file;
            case 'k':
                return std::string(info.kind);
            case 'w':
                return std::to_string(info.width);
            case 'h':
                return std::to_string(info.height);
            case 'd':
                return std::to_string(info.depth);
            case 'c':
                return info.form;
            case 'p':
                // No palette is shown as 0 here, not as the internal -1.
                return std::to_string(info.paletteEntries < 0 ? 0 : info.paletteEntries);
            case 'x':
                return dotsPerInch(info.resX);
            case 'y':
                return dotsPerInch(info.resY);
            case 'm':
                return std::string(modeName(info.opensAs));
            case 'n':
                return std::to_string(info.frames);
            // Any letter without a case above gives the file's size in bytes.
            default:
                return std::to_string(info.fileBytes);
        }
    });
}

// The outcome of looking at one file: its fields, or why it was refused; an interrupt ends
// the command.
enum Looked {
    lookedShown,
    lookedRefused,
    lookedInterrupted,
    lookedWithoutModule,  // the module did not load, which ends the command
};

// The module opens by path, so the stream must first yield one; `file` goes along as the name the
// user gave.
Looked lookAtBmp(const std::string& file, InputStream* input, LazyModule* modules, FileInfo* info, Refused* refused) {
    std::string path;
    if (!input->seekablePath(&path)) {
        // An interrupt can make seekablePath fail too, so it is asked about before the failure is
        // reported as a refusal.
        if (interruptRequested()) {
            return lookedInterrupted;
        }
        *refused = {resultName(hostOpenFailed), "cannot read it: " + input->error(), ""};
        return lookedRefused;
    }
    // Asked for only here, so a run over files of other kinds never calls for the module.
    ModuleHost* module = modules->get();
    if (module == nullptr) {
        return lookedWithoutModule;
    }
    const ModuleHost::Opened opened = module->open(path, file);
    // Cancelling comes back as a result code like the errors, and has to be picked out before they
    // are turned into refusals.
    if (opened.result == errCancelled) {
        return lookedInterrupted;
    }
    if (opened.result != errNone) {
        const Refusal refusal = refusalOf(path, module->keptRecord(), opened.result);
        *refused = {refusal.code, refusal.reason, readFailureMessage(path, module->keptRecord(), opened.result)};
        return lookedRefused;
    }
    *info = bmpInfoOf(file, opened);
    return lookedShown;
}

// Fills the fields without the module. PNG and the other kinds have different readers, but both
// branches leave a description and facts for pictureInfoOf.
Looked lookAtPicture(const std::string& file, FileKind kind, InputStream* input, FileInfo* info, Refused* refused) {
    // The readers ask for a background to put behind transparency; no field of FileInfo holds a
    // colour, so the choice does not show.
    const Colour white = {255, 255, 255};
    HostImage description;
    PictureFacts facts;
    std::string error;
    if (kind == filePng) {
        ProgressBar progress;
        HostImage unread;
        const PngResult read = readPng(input, file, white,
                                       [&](const HostImage& described, bool) {
                                           // Copied out, because the description is needed after
                                           // readPng has returned.
                                           description = described;
                                           return false;  // the header is all that is wanted
                                       },
                                       &progress, &unread);
        // Stopping at the header must give neither this outcome nor pngFailed, or the facts below
        // would not be reached.
        if (read.outcome == pngInterrupted) {
            return lookedInterrupted;
        }
        if (read.outcome == pngFailed) {
            *refused = {nullptr, read.error, ""};
            return lookedRefused;
        }
        facts = read.facts;
    } else {
        const std::unique_ptr<RowReader> reader = rowReaderFor(kind, input, white);
        if (!reader->begin(&description, &error)) {
            // A reader stopped by an interrupt fails like one that met a bad file, so the
            // interrupt is checked before `error` is used.
            if (interruptRequested()) {
                return lookedInterrupted;
            }
            *refused = {nullptr, error, ""};
            return lookedRefused;
        }
        // Must come before facts(): the GIF reader skips its undecoded first frame and counts the
        // later ones in end().
        reader->end();
        facts = reader->facts();
    }
    *info = pictureInfoOf(file, description, facts);
    info->fileBytes = input->length();
    // end() returns nothing, so an interrupt during it is caught only here.
    return interruptRequested() ? lookedInterrupted : lookedShown;
}

// Opened once and read as a stream: a FIFO or standard input (-) too.
Looked lookAt(const std::string& file, LazyModule* modules, FileInfo* info, Refused* refused) {
    InputStream input;
    const bool opened = input.open(file);
    // The same stream goes on to the reader, so this counts on head() leaving the bytes to be read
    // again.
    const Bytes head = opened ? input.head(kindHeadBytes) : Bytes();
    if (interruptRequested()) {
        return lookedInterrupted;
    }
    // A stream can open and still fail on its first bytes, hence the second test and the two
    // wordings below.
    if (!opened || !input.error().empty()) {
        // Matched by its text, so this line must change along with InputStream's wording. A folder
        // gets a null code and no "cannot open it".
        const bool folder = input.error() == "is a directory";
        refused->code = folder ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(resultName(hostOpenFailed));
        refused->reason = folder ? input.error() : (opened ? "cannot read it: " : "cannot open it: ") + input.error();
        return lookedRefused;
    }
    FileKind kind = kindOfContent(head);
    if (kind == fileUnknown) {
        // The name counts only when the bytes tell nothing: a JPEG called photo.bmp is read as
        // JPEG, while an empty a.png goes to the PNG reader.
        kind = fileKindOf(file);
    }
    // A file of no kind bmphost knows goes to the module, which tells what it is not.
    if (kind == fileUnknown || kind == fileNull || kind == fileBmp) {
        return lookAtBmp(file, &input, modules, info, refused);
    }
    // Asked before any reader is made, so a kind this build leaves out ends in a sentence and
    // never reaches rowReaderFor.
    const char* leftOut = readerLeftOut(kind);
    if (leftOut != nullptr) {
        *refused = {nullptr, leftOut, ""};
        return lookedRefused;
    }
    return lookAtPicture(file, kind, &input, info, refused);
}

}  // namespace

// Goes through the files in order. A refused file is reported and the next one is taken; an
// interrupt or a module that does not load returns at once.
int runInfo(const InfoArguments& arguments) {
    const std::vector<std::string>& files = arguments.files;
    if (files.empty()) {
        return usageError("info", "info needs at least one FILE");
    }
    // One for the whole run, shared by every BMP in the list.
    LazyModule modules(arguments.modulePath);
    int status = exitSuccess;
    bool first = true;
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const std::string& file : files) {
        FileInfo info;
        Refused refused;
        const Looked looked = lookAt(file, &modules, &info, &refused);
        // Returns before the array is printed, so an interrupted --json run writes no JSON at all.
        if (looked == lookedInterrupted) {
            tellInterrupted(file, "reading cancelled");
            return interruptedStatus();
        }
        if (looked == lookedWithoutModule) {
            return exitFailed;
        }
        if (looked == lookedRefused) {
            // Standard output may be buffered while standard error is not; flushing first keeps
            // the error after the files already shown.
            std::fflush(stdout);
            fileError(file, refused.message.empty() ? refused.reason : refused.message);
            nlohmann::ordered_json object;
            object["file"] = file;
            object["refused"] = {{"code", refused.code}, {"reason", refused.reason}};
            array.push_back(object);
            // Never set back, so one refused file makes the whole command fail even when later
            // ones are shown.
            status = exitFailed;
            continue;
        }
        // JSON wins when a format is given as well.
        if (arguments.json) {
            array.push_back(jsonOf(info));
        } else if (!arguments.format.empty()) {
            // fputs, since a file name may hold a percent sign that printf would take as a
            // directive; it adds no newline of its own.
            std::fputs(formatted(arguments.format, info).c_str(), stdout);
        } else {
            // Puts a blank line between blocks. `first` changes only once a block is printed, so
            // refused files at the start leave no empty line.
            std::printf(first ? "" : "\n");
            printText(info);
            first = false;
        }
    }
    // Printed once after the last file, so that the output is a single array with the refused
    // files in their places.
    if (arguments.json) {
        std::printf("%s\n", array.dump(2).c_str());
    }
    return status;
}
