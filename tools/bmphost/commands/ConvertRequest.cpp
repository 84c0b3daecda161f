/*
 * Turns the command line's arguments into a ConvertRequest and refuses combinations that cannot be
 * carried out. It works in two stages. parseConvertRequest copies the options and takes either one
 * IN and OUT or several INs and a folder; resolveKinds needs IN's first bytes, settles its kind,
 * and then checks the options against both kinds. The Given flags carry from the first stage to
 * the second which options were asked for, as a default value alone cannot tell. On a refusal the
 * functions store a message in problem and return false.
 */
#include "commands/ConvertRequest.h"

#include "base/ResultCodes.h"
#include "commandline/ColourNames.h"
#include "pixels/ImageModes.h"
#include "process/WholeFiles.h"

namespace {

// OUT's kind and path from its argument: a prefix forces the kind, and "-" after one is
// standard output.
bool takeOut(const std::string& arg, ConvertRequest* request, std::string* problem) {
    request->out = arg;
    request->outKind = kindPrefixOf(arg, &request->out);
    // A bare "-" has no name to take a kind from, so it is refused, while png:- gives PNG on
    // standard output.
    if (request->out == standardStream) {
        if (request->outKind == fileUnknown) {
            *problem = "standard output needs the kind of file to write: bmp:-, png:-, pnm:-, ppm:-, pgm:- or pbm:-";
            return false;
        }
        request->toStandardOutput = true;
    }
    // A name that tells no kind is not refused here: outKind stays fileUnknown until checkKinds
    // reports it.
    if (request->outKind == fileUnknown) {
        request->outKind = fileKindOf(request->out);
    }
    return true;
}

// The INs and the folder of `bmphost convert IN... DIR --to KIND`.
bool takeFolder(const std::vector<std::string>& files, ConvertRequest* request, std::string* problem) {
    // Both back() and end() - 1 below rely on this: there is at least one IN besides the folder.
    if (files.size() < 2) {
        *problem = "--to is for converting IN... into a folder: give the INs and then the folder";
        return false;
    }
    const std::string& folder = files.back();
    // Happens when three or more files end in an existing folder but --to was left out or named no
    // known kind.
    if (request->toKind == fileUnknown) {
        *problem = "--to KIND is needed to convert into the folder " + folder;
        return false;
    }
    if (!isDirectory(folder)) {
        *problem = "--to is for converting into a folder, and " + folder + " is not one (it must exist)";
        return false;
    }
    if (request->dialog) {
        *problem = "--dialog asks for one file: it cannot be used when converting into a folder";
        return false;
    }
    // The INs keep their prefixes, which outputFor and optionsFor take apart again for each file.
    request->ins.assign(files.begin(), files.end() - 1);
    for (const std::string& in : request->ins) {
        if (in == standardStream) {
            *problem = "standard input (-) is for a single IN";
            return false;
        }
    }
    // Set only after the checks have passed, because convertsMany takes a folder that is not empty
    // as the sign of a folder conversion.
    request->folder = folder;
    return true;
}

// The reduction to an indexed image of at most N colours: N and the mode it asks for.
bool checkReduction(ConvertRequest* request, std::string* problem) {
    if (!request->coloursGiven && !request->dither) {
        return true;
    }
    if (request->modeGiven && request->mode != modeIndexed) {
        *problem = "--colors and --dither make an indexed image: leave out --mode or give --mode indexed";
        return false;
    }
    // The most colours the depth can index: depth 4 gives 1 << 4 = 16, while 8 or more, or no
    // depth given, gives 256. So --colors 20 with --depth 4 is refused.
    const int depthHolds = request->depthGiven && request->choices.depth < 8 ? 1 << request->choices.depth : 256;
    // --dither alone asks for as many colours as fit: 2 at depth 1, 256 with no depth.
    if (!request->coloursGiven) {
        request->colours = depthHolds;
    } else if (request->colours > depthHolds) {
        *problem = "--colors " + std::to_string(request->colours) + " does not fit --depth " +
                   std::to_string(request->choices.depth) + ", which holds " + std::to_string(depthHolds);
        return false;
    }
    if (request->outKind == filePbm || request->outKind == filePgm) {
        *problem = "--colors and --dither make an indexed image, and " + request->out + " holds none";
        return false;
    }
    // Marking the mode as given makes fileModeOf go through modeForKind with the image's mode,
    // instead of letting modeForFile choose from the image.
    request->modeGiven = true;
    request->mode = modeIndexed;
    return true;
}

// Both kinds are settled before the options are looked at, so the later tests can take a readable
// IN and a writable OUT for granted.
bool checkKinds(ConvertRequest* request, std::string* problem) {
    // Tested ahead of isReadableKind so that null: gets a message of its own.
    if (request->inKind == fileNull) {
        *problem = "null: is an output only: it discards what it is given";
        return false;
    }
    if (!isReadableKind(request->inKind)) {
        *problem = request->in + ": cannot tell the kind of file to read from its content or its name; use .bmp, .png, .pbm, .pgm, .ppm, .pnm, .jpg, .gif, .tif or .webp, or a prefix such as png:";
        return false;
    }
    if (request->outKind == fileUnknown) {
        *problem = request->out + ": cannot tell the kind of file to write from its name; use .bmp, .png, .pbm, .pgm, .ppm, .pnm, null: or a prefix such as png:";
        return false;
    }
    if (!isWritableKind(request->outKind)) {
        *problem = request->out + ": " + kindName(request->outKind) + " files are not written: bmphost writes BMP, PNG and PNM; use .bmp, .png, .pbm, .pgm, .ppm, .pnm, null: or a prefix such as png:";
        return false;
    }
    // The flags are tested and not the values, since a choice equal to its default was still asked
    // for.
    const bool saveChoices = request->platformGiven || request->depthGiven || request->compressGiven;
    if (request->outKind != fileBmp && (saveChoices || request->dialog)) {
        *problem = "--os2, --windows, --depth, --rle and --dialog are for BMP output, and " + request->out + " is not one";
        return false;
    }
    if (request->backgroundGiven && !mayBeTransparent(request->inKind)) {
        *problem = "--background is for PNG, GIF, TIFF, WebP and PAM input, and " + request->in + " is none of them";
        return false;
    }
    if (request->pngLevelGiven && request->outKind != filePng) {
        *problem = "--png-level is for PNG output, and " + request->out + " is not one";
        return false;
    }
    // OUT is BMP by now if --dialog was given, as the test above refuses it for other kinds.
    if (request->dialog && saveChoices) {
        *problem = "--dialog takes the choices from the dialog: leave out --os2, --windows, --depth and --rle";
        return false;
    }
    // Comes last because it needs a known outKind and changes the request's colours and mode.
    return checkReduction(request, problem);
}

}  // namespace

// Several fields are written only when their option was given, so the request must come in with
// its defaults. A refused request may be partly filled.
bool parseConvertRequest(const ConvertArguments& arguments, ConvertRequest* request, std::string* problem) {
    request->quiet = arguments.quiet;
    request->noClobber = arguments.noClobber;
    request->modulePath = arguments.modulePath;
    request->eachOptions = arguments.eachFileOptions;
    request->jobs = arguments.jobs;
    request->dither = arguments.dither;
    request->dialog = arguments.dialog;
    if (!arguments.to.empty()) {
        std::string rest;
        // The added colon lets the prefix parser read the kind, so "png" is looked up as "png:".
        request->toKind = kindPrefixOf(arguments.to + ":", &rest);
    }
    if (arguments.os2 || arguments.windows) {
        // With os2 false, this flag is what tells --windows from no platform option at all.
        request->platformGiven = true;
        request->choices.os2 = arguments.os2;
    }
    if (arguments.depth != 0) {
        request->depthGiven = true;
        request->choices.depth = arguments.depth;
    }
    if (arguments.rle) {
        request->compressGiven = true;
        request->choices.compress = true;
    }
    if (!arguments.mode.empty()) {
        request->modeGiven = modeFromName(arguments.mode, &request->mode);
    }
    if (arguments.colours != 0) {
        request->coloursGiven = true;
        request->colours = arguments.colours;
    }
    if (!arguments.background.empty()) {
        request->backgroundGiven = parseColourName(arguments.background, &request->background);
    }
    // Level 0 is a real zlib level (no compression), so a negative number stands for not given.
    if (arguments.pngLevel >= 0) {
        request->pngLevelGiven = true;
        request->pngLevel = arguments.pngLevel;
    }
    const std::vector<std::string>& files = arguments.files;
    // --to alone is enough to choose the folder form. Without it, two files are always taken as IN
    // and OUT, even if the second is a folder.
    if (request->toKind != fileUnknown || (files.size() > 2 && isDirectory(files.back()))) {
        return takeFolder(files, request, problem);
    }
    if (files.size() != 2) {
        *problem = files.size() < 2 ? "convert needs IN and OUT" : "convert takes one IN and one OUT, or IN... DIR --to KIND";
        return false;
    }
    request->in = files[0];
    const FileKind forced = kindPrefixOf(files[0], &request->in);
    if (forced != fileUnknown) {
        request->inKind = forced;
        request->inKindForced = true;
    }
    request->inFile = request->in;
    return takeOut(files[1], request, problem);
}

bool resolveKinds(ConvertRequest* request, const Bytes& head, std::string* problem, bool* refused) {
    *refused = false;
    // Content goes before the name, so PNG data in a file called x.bmp is read as PNG. A prefix
    // overrules both.
    if (!request->inKindForced) {
        request->inKind = kindOfContent(head);
        if (request->inKind == fileUnknown) {
            request->inKind = fileKindOf(request->in);
        }
    }
    // Asked before the option checks, so that a kind with no reader is told as such, with refused
    // set, and not as a badly chosen option.
    const char* leftOut = readerLeftOut(request->inKind);
    if (leftOut != nullptr) {
        *problem = leftOut;
        *refused = true;
        return false;
    }
    return checkKinds(request, problem);
}
