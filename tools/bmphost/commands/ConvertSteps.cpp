/*
 * Holds the steps that conversions share: changing an image's mode, telling how a PNG read ended,
 * printing the report, and saving through a temporary file. Failures are told here, and the caller
 * gets back a bool or an exit status. In the PNG and save steps an interrupt outranks an ordinary
 * failure, so work cut short by a signal is told as cancelled and gives interruptedStatus.
 */
#include "commands/ConvertSteps.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "pixels/ImageModes.h"
#include "process/ExitStatus.h"
#include "process/Interrupt.h"
#include "process/Report.h"
#include "process/SaveTarget.h"
#include "process/WholeFiles.h"

bool convertTo(int16_t mode, const std::string& name, HostImage* image) {
    if (image->mode == mode) {
        return true;  // no copy: the image may be as large as memory allows
    }
    // The new pixels are built apart and moved in only on success, so a failure leaves the image
    // as it was. Both exist at once for a while.
    HostImage converted;
    std::string problem;
    try {
        if (!convertMode(*image, mode, &converted, &problem)) {
            fileError(name, "cannot become " + std::string(modeName(mode)) + ": it " + problem);
            return false;
        }
    } catch (const std::bad_alloc&) {
        // The size is set again from the image, as the conversion may have thrown before setting
        // it. The product is taken in 64 bits: 90,000 bytes by 30,000 rows is 2,700,000,000, past
        // a 32-bit int.
        converted.mode = mode;
        converted.cols = image->cols;
        converted.rows = image->rows;
        fileError(name, "not enough memory: the image needs " +
                            std::to_string(static_cast<int64_t>(converted.rowBytes()) * converted.rows) +
                            " bytes more in " + modeName(mode));
        return false;
    }
    *image = std::move(converted);
    return true;
}

int tellPngRead(const ConvertRequest& request, const PngResult& read) {
    for (const std::string& warning : read.warnings) {
        fileError(request.in, "libpng warns: " + warning);
    }
    // Tested before pngFailed, so a read that a signal cut short is not told as a damaged file.
    if (read.outcome == pngInterrupted || interruptRequested()) {
        tellInterrupted(request.in, "reading cancelled");
        return interruptedStatus();
    }
    if (read.outcome == pngFailed) {
        fileError(request.in, read.error);
        return exitFailed;
    }
    return exitSuccess;
}

std::string compositedNote(const ConvertRequest& request) {
    // Room for "#", six hex digits and the closing null: white gives #ffffff.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", request.background.red, request.background.green,
                  request.background.blue);
    return "transparent pixels composited over " + std::string(colour) + " (--background)";
}

void printImageLines(int16_t mode, int16_t cols, int16_t rows, const std::vector<std::string>& notes) {
    report("  image      %s, %d x %d\n", modeName(mode), cols, rows);
    for (const std::string& note : notes) {
        report("  note       %s\n", note.c_str());
    }
}

void printConversionHead(const ConvertRequest& request, int16_t mode, int16_t cols, int16_t rows,
                         const std::vector<std::string>& notes) {
    report("%s -> %s\n", request.in.c_str(), request.out.c_str());
    printImageLines(mode, cols, rows, notes);
}

void printFileLength(int64_t length) {
    report("  file       %lld bytes\n", static_cast<long long>(length));
}

bool keptByNoClobber(const ConvertRequest& request, const std::string& out) {
    if (!request.noClobber || request.toStandardOutput || request.outKind == fileNull) {
        return false;
    }
    // The error_code form does not throw. A path whose status cannot be had gives file_type::none
    // and counts as not there, which leaves the save to find the problem.
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::symlink_status(out, error).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none &&
           type != std::filesystem::file_type::directory;
}

void reportKept(const std::string& in, const std::string& out) {
    report("%s: skipped, %s exists (--no-clobber)\n", in.c_str(), out.c_str());
}

int saveThroughTemporary(const ConvertRequest& request, const std::function<int(const UnnamedFile& temporary)>& write,
                         int64_t* length) {
    SaveTarget target;
    // Carries --no-clobber on to the commit, since a file may appear at OUT after keptByNoClobber
    // looked.
    target.keepExisting = request.noClobber;
    std::string problem;
    bool saved = prepareSaveTarget(request.out, request.toStandardOutput, &target, &problem);
    if (!saved && !interruptRequested()) {
        fileError(request.out, problem);
        return exitFailed;
    }
    // write runs only with a temporary file ready and no interrupt. Otherwise exitSuccess stands
    // in, so that control reaches the interrupt message at the end.
    const int status = saved && !interruptRequested() ? write(target.temporary) : int(exitSuccess);
    if (status == exitFailed && !interruptRequested()) {
        return status;
    }
    // The commit is last in the chain: it runs only after a complete write, with the interrupt
    // tested once more just before it.
    saved = saved && status == exitSuccess && !interruptRequested() && commitSaveTarget(&target, length, &problem);
    // Once the commit has succeeded, an interrupt that comes later does not change the result.
    if (saved) {
        return exitSuccess;
    }
    if (!interruptRequested()) {
        fileError(request.out, problem);
        return exitFailed;
    }
    tellInterrupted(request.out, "saving cancelled; nothing was written");
    return interruptedStatus();
}
