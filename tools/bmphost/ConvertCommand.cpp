// bmphost convert: IN opened by its kind, brought to the mode asked for, saved as OUT's kind.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "ConvertRequest.h"
#include "ExitStatus.h"
#include "ImageModes.h"
#include "Interrupt.h"
#include "ModuleHost.h"
#include "OptionsDialog.h"
#include "PngFiles.h"
#include "PnmFiles.h"
#include "RefusalReason.h"
#include "ResultNames.h"
#include "SaveTarget.h"
#include "Usage.h"
#include "WholeFiles.h"
#include "entry/ResultCodes.h"

namespace {

// The module, loaded on first use: conversions without BMP never load it.
class LazyModule {
public:
    explicit LazyModule(const std::string& path) : path_(modulePathOr(path)) {}

    ModuleHost* get() {
        if (module_ == nullptr) {
            module_.reset(new ModuleHost(path_));
            if (!module_->loaded()) {
                fileError(path_, module_->error());
            }
        }
        return module_->loaded() ? module_.get() : nullptr;
    }

private:
    std::string path_;
    std::unique_ptr<ModuleHost> module_;
};

int openInput(const ConvertRequest& request, LazyModule* modules, HostImage* image) {
    if (request.inKind == fileBmp) {
        ModuleHost* module = modules->get();
        if (module == nullptr) {
            return exitFailed;
        }
        ModuleHost::Opened opened = module->open(request.in);
        if (opened.result == errCancelled) {
            fileError(request.in, "reading cancelled");
            return interruptedStatus();
        }
        if (opened.result != errNone) {
            fileError(request.in, readFailureMessage(request.in, opened.result));
            return exitFailed;
        }
        *image = std::move(opened.image);
        return exitSuccess;
    }
    Bytes file;
    std::string error;
    if (!readWholeFile(request.in, &file, &error)) {
        fileError(request.in, "cannot open it: " + error);
        return exitFailed;
    }
    const bool decoded = request.inKind == filePng ? decodePng(file, image, &error) : decodePnm(file, image, &error);
    if (!decoded) {
        fileError(request.in, error);
        return exitFailed;
    }
    return exitSuccess;
}

bool convertTo(int16_t mode, const std::string& name, HostImage* image) {
    HostImage converted;
    std::string problem;
    if (!convertMode(*image, mode, &converted, &problem)) {
        fileError(name, "cannot become " + std::string(modeName(mode)) + ": it " + problem);
        return false;
    }
    *image = std::move(converted);
    return true;
}

void printImageLine(const HostImage& image) {
    std::printf("  image      %s, %d x %d\n", modeName(image.mode), image.cols, image.rows);
}

// The save's temporary file written by `write`, then moved over OUT: on any failure or
// interrupt OUT is left as it was and the temporary file removed. Returns the exit status.
template <typename Write>
int saveThroughTemporary(const ConvertRequest& request, Write write) {
    SaveTarget target;
    std::string problem;
    if (!prepareSaveTarget(request.out, &target, &problem)) {
        fileError(request.out, problem);
        return exitFailed;
    }
    const int status = write(target.temporary);
    if (status == exitSuccess && !interruptRequested()) {
        if (commitSaveTarget(target, &problem)) {
            return exitSuccess;
        }
        if (!interruptRequested()) {
            fileError(request.out, problem);
            abandonSaveTarget(target);
            return exitFailed;
        }
    }
    abandonSaveTarget(target);
    if (status == exitFailed) {
        return status;
    }
    fileError(request.out, "saving cancelled; nothing was written");
    return interruptedStatus();
}

int saveBmp(const ConvertRequest& request, LazyModule* modules, const HostImage& image) {
    ModuleHost* module = modules->get();
    if (module == nullptr) {
        return exitFailed;
    }
    SaveChoices asked = request.choices;
    AskedChoices which;
    which.platform = request.platformGiven;
    which.depth = request.depthGiven;
    which.compress = request.compressGiven;
    if (request.dialog) {
        std::string error;
        const DialogOutcome outcome = chooseInOptionsDialog(module, image, &asked, &error);
        if (outcome == dialogUnavailable) {
            return usageError("convert", error);
        }
        if (outcome == dialogCancelled) {
            fileError(request.out, "cancelled in the options dialog; nothing was written");
            return exitFailed;
        }
        if (outcome == dialogFailed) {
            fileError(request.out, error);
            return exitFailed;
        }
        which.platform = which.depth = which.compress = true;
    }
    ModuleHost::Saved saved;
    const int status = saveThroughTemporary(request, [&](const std::string& temporary) {
        saved = module->save(temporary, baseName(request.out), image, asked);
        if (saved.result == errCancelled) {
            return interruptedStatus();
        }
        if (saved.result == hostOpenFailed) {
            fileError(request.out, "cannot open its temporary file for the module: " + resultSentence(saved.result));
            return int(exitFailed);
        }
        if (saved.result != errNone) {
            fileError(request.out, "not written (" + resultName(saved.result) + "): " + resultSentence(saved.result));
            return int(exitFailed);
        }
        return int(exitSuccess);
    });
    if (status != exitSuccess) {
        return status;
    }
    std::printf("%s -> %s\n", request.in.c_str(), request.out.c_str());
    printImageLine(image);
    std::printf("  asked for  %s%s\n", describeRequest(asked, which).c_str(), request.dialog ? " (in the dialog)" : "");
    if (saved.recorded) {
        std::printf("  written    %s\n", describeKind(saved.written).c_str());
        for (const std::string& note : fitNotes(image, asked, which.depth, saved.written)) {
            std::printf("  note       %s\n", note.c_str());
        }
    } else {
        std::printf("  written    (the module recorded no choices)\n");
    }
    std::printf("  estimate   %d bytes\n", saved.estimate);
    std::printf("  file       %lld bytes\n", static_cast<long long>(fileLength(request.out)));
    return exitSuccess;
}

int saveOther(const ConvertRequest& request, const HostImage& image) {
    Bytes file;
    std::string error;
    if (request.outKind == filePng) {
        if (!encodePng(image, &file, &error)) {
            fileError(request.out, error);
            return exitFailed;
        }
    } else {
        file = encodePnm(image);
    }
    const int status = saveThroughTemporary(request, [&](const std::string& temporary) {
        if (!writeWholeFile(temporary, file, &error)) {
            fileError(request.out, "not written: " + error);
            return int(exitFailed);
        }
        return int(exitSuccess);
    });
    if (status != exitSuccess) {
        return status;
    }
    std::printf("%s -> %s\n", request.in.c_str(), request.out.c_str());
    printImageLine(image);
    std::printf("  file       %lld bytes\n", static_cast<long long>(file.size()));
    return exitSuccess;
}

}  // namespace

int runConvert(const std::vector<std::string>& args) {
    ConvertRequest request;
    std::string problem;
    if (!parseConvertRequest(args, &request, &problem)) {
        return usageError("convert", problem);
    }
    if (request.help) {
        printConvertHelp();
        return exitSuccess;
    }
    if (isDirectory(request.in)) {
        fileError(request.in, "is a directory");
        return exitFailed;
    }
    LazyModule modules(request.modulePath);
    HostImage image;
    const int opened = openInput(request, &modules, &image);
    if (opened != exitSuccess) {
        return opened;
    }
    // First the mode asked for, then the mode that OUT's kind of file holds.
    if (!convertTo(request.modeGiven ? request.mode : image.mode, request.in, &image) ||
        !convertTo(modeForKind(request.outKind, image.mode), request.in, &image)) {
        return exitFailed;
    }
    if (interruptRequested()) {
        fileError(request.in, "cancelled");
        return interruptedStatus();
    }
    switch (request.outKind) {
        case fileNull:
            std::printf("%s -> null:\n", request.in.c_str());
            printImageLine(image);
            std::printf("  decoded and discarded\n");
            return exitSuccess;
        case fileBmp:
            return saveBmp(request, &modules, image);
        default:
            return saveOther(request, image);
    }
}
