// bmphost info: each file opened through the module, and what the module told the host.
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "ExitStatus.h"
#include "ImageModes.h"
#include "InputStream.h"
#include "Interrupt.h"
#include "ModuleHost.h"
#include "RefusalReason.h"
#include "ResultNames.h"
#include "Usage.h"
#include "WholeFiles.h"
#include "entry/ResultCodes.h"
#include "format/BmpLayout.h"

namespace {

// 16.16 fixed point as a decimal, without trailing zeros.
std::string dotsPerInch(int32_t value) {
    char text[32];
    // 65536 stands for 1.0, so 4718592 prints as "72.000" and is shortened to "72".
    std::snprintf(text, sizeof text, "%.3f", value / 65536.0);
    std::string shown = text;
    // The decimal point ends this loop, so the zeros before it survive: "300.000" becomes "300."
    // and then "300", never "3".
    while (shown.back() == '0') {
        shown.pop_back();
    }
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown;
}

const char* compressionName(uint32_t compression) {
    switch (compression) {
        case compressRle8:
            return "RLE8";
        case compressRle4:
            return "RLE4";
        // Every other value is shown as uncompressed, so a further compression needs a case of its
        // own here.
        default:
            return "uncompressed";
    }
}

void printOpened(const std::string& path, const ModuleHost::Opened& opened) {
    const BmpInfo& info = opened.info;
    const HostImage& image = opened.image;
    std::printf("%s\n", path.c_str());
    // The palette starts right after the info header, so its offset less the file header is the
    // info header's length: 54 - 14 = 40 bytes, for example.
    std::printf("  platform     %s, %d-byte header\n", info.isOS2 ? "OS/2" : "Windows",
                info.paletteOffset - fileHeaderBytes);
    // A negative biHeight marks rows stored from the top down. The size therefore comes from the
    // opened image and not from biHeight.
    std::printf("  size         %d x %d, %s\n", image.cols, image.rows, info.biHeight < 0 ? "top-down" : "bottom-up");
    std::printf("  depth        %u bit%s, %s\n", info.biBitCount, info.biBitCount == 1 ? "" : "s",
                compressionName(info.biCompression));
    if (info.biBitCount > 8) {
        std::printf("  palette      none\n");
    } else {
        std::printf("  palette      %u entries\n", info.biClrUsed);
    }
    // Only when both values are zero does the file count as having no resolution; the image then
    // carries the host's, of which one axis is shown.
    if (info.biXPelsPerMeter == 0 && info.biYPelsPerMeter == 0) {
        std::printf("  resolution   none in the file (opens at the host's %s dpi)\n", dotsPerInch(image.resX).c_str());
    } else {
        std::printf("  resolution   %s x %s dpi\n", dotsPerInch(image.resX).c_str(), dotsPerInch(image.resY).c_str());
    }
    std::printf("  pixel data   at byte %u\n", info.bitsOffset);
    std::printf("  file         %u bytes\n", info.fileSize);
    std::printf("  opens as     %s image\n", modeName(image.mode));
}

double dotsPerInchNumber(int32_t value) {
    // Rounds to three decimals so that the JSON number agrees with the text form: 4719182 / 65536
    // is 72.0090027 and becomes 72.009.
    return std::round(value / 65536.0 * 1000) / 1000;
}

// The text form's fields, numbers as numbers.
nlohmann::ordered_json openedJson(const std::string& path, const ModuleHost::Opened& opened) {
    const BmpInfo& info = opened.info;
    const HostImage& image = opened.image;
    // ordered_json keeps keys in the order they are added, so the order of these assignments is
    // the order of the output.
    nlohmann::ordered_json object;
    object["file"] = path;
    object["platform"] = info.isOS2 ? "OS/2" : "Windows";
    object["headerBytes"] = info.paletteOffset - fileHeaderBytes;
    object["width"] = image.cols;
    object["height"] = image.rows;
    object["rowOrder"] = info.biHeight < 0 ? "top-down" : "bottom-up";
    object["depth"] = info.biBitCount;
    object["compression"] = compressionName(info.biCompression);
    // null stands for a depth without a palette, which differs from a palette with a count of 0.
    // Both arms are wrapped because a conditional expression needs a common type.
    object["paletteEntries"] = info.biBitCount > 8 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(info.biClrUsed);
    object["resolution"] = {{"dpiX", dotsPerInchNumber(image.resX)},
                            {"dpiY", dotsPerInchNumber(image.resY)},
                            {"inFile", info.biXPelsPerMeter != 0 || info.biYPelsPerMeter != 0}};
    object["pixelDataOffset"] = info.bitsOffset;
    object["fileBytes"] = info.fileSize;
    object["opensAs"] = modeName(image.mode);
    return object;
}

// A file refused: the code's name (null when the module was never asked) and the reason.
nlohmann::ordered_json refusedJson(const std::string& path, const nlohmann::ordered_json& code, const std::string& reason) {
    nlohmann::ordered_json object;
    object["file"] = path;
    object["refused"] = {{"code", code}, {"reason", reason}};
    return object;
}

}  // namespace

// Loads the module once and opens each file through it. A refused file sets the exit status and
// the loop goes on, while an interrupt ends the run at once. JSON is gathered in one array and
// printed after the loop, so an interrupted run prints none of it.
int runInfo(const InfoArguments& arguments) {
    const std::vector<std::string>& files = arguments.files;
    const std::string& modulePath = arguments.modulePath;
    const bool json = arguments.json;
    if (files.empty()) {
        return usageError("info", "info needs at least one FILE");
    }
    ModuleHost module(modulePathOr(modulePath));
    if (!module.loaded()) {
        fileError(modulePathOr(modulePath), module.error());
        return exitFailed;
    }
    int status = exitSuccess;
    bool first = true;
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const std::string& file : files) {
        // Opened once and read as a stream: a FIFO or standard input (-) is copied to a scratch
        // file for the module, which seeks.
        InputStream input;
        std::string path;
        if (!input.open(file) || !input.seekablePath(&path)) {
            if (interruptRequested()) {
                tellInterrupted(file, "reading cancelled");
                return interruptedStatus();
            }
            // A folder is recognised by the exact error text, so changing that wording in
            // InputStream would change the message and the code reported here.
            const bool folder = input.error() == "is a directory";
            const std::string reason = folder ? input.error() : "cannot open it: " + input.error();
            // Flushes what is already printed, so that descriptions of earlier files come out
            // before this error message.
            std::fflush(stdout);
            fileError(file, reason);
            array.push_back(refusedJson(file, folder ? nullptr : nlohmann::ordered_json(resultName(hostOpenFailed)), reason));
            status = exitFailed;
            continue;
        }
        const ModuleHost::Opened opened = module.open(path, file);
        // Tested before the general failure, because a cancelled read must stop the whole run and
        // not count as one refused file.
        if (opened.result == errCancelled) {
            tellInterrupted(file, "reading cancelled");
            return interruptedStatus();
        }
        if (opened.result != errNone) {
            std::fflush(stdout);
            fileError(file, readFailureMessage(path, opened.result));
            const Refusal refusal = refusalOf(path, opened.result);
            array.push_back(refusedJson(file, refusal.code, refusal.reason));
            status = exitFailed;
            continue;
        }
        if (json) {
            array.push_back(openedJson(file, opened));
            continue;
        }
        if (!first) {
            std::printf("\n");
        }
        // Cleared only after a file has opened in text form, so refused files neither cause nor
        // use up the blank line between descriptions.
        first = false;
        printOpened(file, opened);
    }
    // Printed even if every file was refused, since the refusals are entries of the array too.
    if (json) {
        std::printf("%s\n", array.dump(2).c_str());
    }
    return status;
}
