/*
 * Carries out the steps around a conversion: changing an image's mode, printing the report, and
 * saving so that a failure leaves no half-written output. saveThroughTemporary makes the temporary
 * file, hands its path to the caller's `write`, and then commits or abandons it; for standard
 * output it uses a scratch file and copies that out. Interrupts are polled between these steps,
 * and an interrupt seen before the end turns a save that had gone well so far into a cancelled
 * one.
 */
#include "ConvertSteps.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "ExitStatus.h"
#include "ImageModes.h"
#include "Interrupt.h"
#include "Report.h"
#include "SaveTarget.h"
#include "StandardStreams.h"
#include "Usage.h"
#include "WholeFiles.h"

bool convertTo(int16_t mode, const std::string& name, HostImage* image) {
    if (image->mode == mode) {
        return true;  // no copy: the image may be as large as memory allows
    }
    // The result is built beside the original, so both are in memory at once; `image` is replaced
    // only after the conversion has succeeded.
    HostImage converted;
    std::string problem;
    try {
        if (!convertMode(*image, mode, &converted, &problem)) {
            fileError(name, "cannot become " + std::string(modeName(mode)) + ": it " + problem);
            return false;
        }
    } catch (const std::bad_alloc&) {
        // The exception may have left `converted` partly filled, so the fields that rowBytes needs
        // are set here to work out the size for the message. The product is taken in 64 bits
        // because it may not fit in 32.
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

void printFileLength(const ConvertRequest& request) {
    report("  file       %lld bytes\n", static_cast<long long>(fileLength(request.out)));
}

bool keptByNoClobber(const ConvertRequest& request, const std::string& out) {
    if (!request.noClobber || request.toStandardOutput || request.outKind == fileNull) {
        return false;
    }
    std::error_code error;
    // symlink_status does not follow a link, so a link to nothing still counts as existing. `none`
    // means that the status could not be read; that and a folder are not treated as kept, and the
    // save goes ahead.
    const std::filesystem::file_type type = std::filesystem::symlink_status(out, error).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none &&
           type != std::filesystem::file_type::directory;
}

void reportKept(const std::string& in, const std::string& out) {
    report("%s: skipped, %s exists (--no-clobber)\n", in.c_str(), out.c_str());
}

namespace {

int saveToStandardOutput(const ConvertRequest& request, const std::function<int(const std::string& temporary)>& write) {
    ScratchFile scratch;
    std::string problem;
    if (!scratch.create(&problem)) {
        fileError(request.out, problem);
        return exitFailed;
    }
    const int status = write(scratch.path());
    // No byte has gone to standard output yet, so a reader gets nothing from a conversion that
    // failed.
    if (status != exitSuccess) {
        return status;
    }
    // The second interrupt test keeps a copy that was broken off by an interrupt from being
    // reported as a write error; the test below reports it as cancelled.
    if (!interruptRequested() && !copyToStandardOutput(scratch.path(), &problem) && !interruptRequested()) {
        fileError(request.out, "cannot write standard output: " + problem);
        return exitFailed;
    }
    if (interruptRequested()) {
        fileError(request.out, "saving cancelled");
        return interruptedStatus();
    }
    return exitSuccess;
}

}  // namespace

int saveThroughTemporary(const ConvertRequest& request, const std::function<int(const std::string& temporary)>& write) {
    if (request.toStandardOutput) {
        return saveToStandardOutput(request, write);
    }
    SaveTarget target;
    target.keepExisting = request.noClobber;
    std::string problem;
    if (!prepareSaveTarget(request.out, &target, &problem)) {
        fileError(request.out, problem);
        return exitFailed;
    }
    const int status = write(target.temporary);
    // An interrupt that came while `write` was finishing successfully still prevents the commit.
    if (status == exitSuccess && !interruptRequested()) {
        if (commitSaveTarget(target, &problem)) {
            return exitSuccess;
        }
        // A commit that failed because of an interrupt falls through to the cancelled message
        // below, so one failure does not give two messages.
        if (!interruptRequested()) {
            fileError(request.out, problem);
            abandonSaveTarget(target);
            return exitFailed;
        }
    }
    abandonSaveTarget(target);
    // exitFailed is passed on without a further message, even if an interrupt is pending. What
    // remains is a cancelled write or an interrupt after a good one, and both end with
    // interruptedStatus.
    if (status == exitFailed) {
        return status;
    }
    fileError(request.out, "saving cancelled; nothing was written");
    return interruptedStatus();
}
