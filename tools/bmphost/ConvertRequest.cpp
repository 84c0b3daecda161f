/*
 * Turns the arguments of the convert command into a ConvertRequest in two stages.
 * parseConvertRequest walks the arguments once, records what the options ask for, and settles the
 * shape of the command: one IN and one OUT, or several INs and a folder. resolveKinds has to come
 * later, because it needs the first bytes of IN; it settles IN's kind and then checks the options
 * against the kinds of both files. Each stage returns false with a message in `problem`, and the
 * request may then be partly filled.
 */
#include "ConvertRequest.h"

#include "ImageModes.h"
#include "WholeFiles.h"
#include "entry/ResultCodes.h"

namespace {

// An option's value: "--name=value" or "--name value". False when the option is not `name`.
bool takeValue(const std::vector<std::string>& args, size_t* index, const std::string& name, std::string* value,
               bool* missing) {
    const std::string& arg = args[*index];
    // The comparison includes the '=', so "--depth=8" gives "8" while "--depths=8" does not match.
    // "--depth=" matches with an empty value and leaves `missing` false, so the caller has to
    // refuse the empty text itself.
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        *value = arg.substr(name.size() + 1);
        return true;
    }
    // Nothing has been written at this point, neither index nor value, so the caller can go on to
    // try the next option name on the same argument.
    if (arg != name) {
        return false;
    }
    // A last argument without a value is still claimed as this option, so that the caller
    // complains about the value and not about an unknown option. Otherwise the next argument is
    // the value whatever it looks like: "--depth --rle" takes "--rle" as the depth, which
    // parseDepth then refuses.
    if (*index + 1 >= args.size()) {
        *missing = true;
        return true;
    }
    *value = args[++*index];
    return true;
}

// "-j8": a short option's value joined to it.
bool takeJoinedValue(const std::string& arg, const std::string& name, std::string* value) {
    // The bare name is not a match, since it has no value joined to it.
    if (arg.size() <= name.size() || arg.compare(0, name.size(), name) != 0) {
        return false;
    }
    *value = arg.substr(name.size());
    return true;
}

bool parseDepth(const std::string& text, int* depth) {
    // The text must be exactly what to_string gives, so "08" and "8 " are refused, and `depth`
    // keeps its value on failure.
    for (int candidate : {1, 4, 8, 24}) {
        if (text == std::to_string(candidate)) {
            *depth = candidate;
            return true;
        }
    }
    return false;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    // -1 marks a character that is no hexadecimal digit; parseColour relies on it being negative.
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// "white", "black", or six hexadecimal digits after an optional '#'.
bool parseColour(const std::string& text, Colour* colour) {
    if (text == "white" || text == "black") {
        const uint8_t level = text == "white" ? 255 : 0;
        *colour = Colour{level, level, level};
        return true;
    }
    // Only one leading '#' is dropped. The names above are compared first and in lower case only,
    // so "White" ends up here and fails on its length.
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (digits.size() != 6) {
        return false;
    }
    uint8_t samples[3] = {};
    for (int k = 0; k < 3; ++k) {
        const int high = hexDigit(digits[2 * k]);
        const int low = hexDigit(digits[2 * k + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // Two digits make one sample: "1f" is 1 * 16 + 15 = 31. The largest, "ff", is 255, so the
        // cast loses nothing.
        samples[k] = static_cast<uint8_t>(high * 16 + low);
    }
    *colour = Colour{samples[0], samples[1], samples[2]};
    return true;
}

// A number from `lowest` to `highest`, digits only.
bool parseCount(const std::string& text, int lowest, int highest, int* count) {
    // The limit of four digits keeps std::stoi from throwing on a number too large for int, and
    // the digits-only test rules out signs and spaces. Leading zeros count towards the four:
    // "0256" is 256, but "00256" is refused.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *count = std::stoi(text);
    // The range is checked after the store, so a number out of range has already replaced `count`
    // when this returns false.
    return *count >= lowest && *count <= highest;
}

// OUT's kind and path from its argument: a prefix forces the kind, and "-" after one is
// standard output.
bool takeOut(const std::string& arg, ConvertRequest* request, std::string* problem) {
    // kindPrefixOf leaves the path untouched when it finds no prefix, so the whole argument has to
    // be in place first. "png:out.dat" becomes filePng with "out.dat"; "out.png" stays as it is
    // and gets its kind from the extension below.
    request->out = arg;
    request->outKind = kindPrefixOf(arg, &request->out);
    if (request->out == standardStream) {
        if (request->outKind == fileUnknown) {
            *problem = "standard output needs the kind of file to write: bmp:-, png:-, pnm:-, ppm:-, pgm:- or pbm:-";
            return false;
        }
        request->toStandardOutput = true;
    }
    // Standard output never gets here without a kind. The result may still be fileUnknown for a
    // name that tells nothing; checkKinds refuses that later, with a message of its own.
    if (request->outKind == fileUnknown) {
        request->outKind = fileKindOf(request->out);
    }
    return true;
}

// The INs and the folder of `bmphost convert IN... DIR --to KIND`.
bool takeFolder(const std::vector<std::string>& files, ConvertRequest* request, std::string* problem) {
    // The last file is the folder, so at least one IN and the folder are needed. This also keeps
    // back() below from being called on an empty list.
    if (files.size() < 2) {
        *problem = "--to is for converting IN... into a folder: give the INs and then the folder";
        return false;
    }
    const std::string& folder = files.back();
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
    // Only the list of INs and the folder are filled in; the fields for a single IN and OUT are
    // left as they were.
    request->ins.assign(files.begin(), files.end() - 1);
    for (const std::string& in : request->ins) {
        if (in == standardStream) {
            *problem = "standard input (-) is for a single IN";
            return false;
        }
    }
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
    // A depth below 8 bits limits the palette: 1 << 1 is 2 colours and 1 << 4 is 16. Without
    // --depth, or with 8 or 24, the limit is 256. So --dither --depth 4 alone asks for 16 colours,
    // and --colors 20 --depth 4 is refused.
    const int depthHolds = request->depthGiven && request->choices.depth < 8 ? 1 << request->choices.depth : 256;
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
    // From here on the request reads as if --mode indexed had been given. A second call with the
    // same request passes the mode test above for that reason.
    request->modeGiven = true;
    request->mode = modeIndexed;
    return true;
}

bool checkKinds(ConvertRequest* request, std::string* problem) {
    // Tested before isReadableKind, which refuses fileNull too but would lead to the message about
    // a kind that cannot be told.
    if (request->inKind == fileNull) {
        *problem = "null: is an output only: it discards what it is given";
        return false;
    }
    if (!isReadableKind(request->inKind)) {
        *problem = request->in + ": cannot tell the kind of file to read from its content or its name; use .bmp, .png, .pbm, .pgm, .ppm or .pnm, or a prefix such as png:";
        return false;
    }
    // With no bytes to look at, unreadFormatOf goes by the name alone. Its answer counts only
    // while the kind is unknown: "out.jpg" is refused as JPEG, but "png:out.jpg" is written as PNG
    // under that name.
    const char* unwritten = unreadFormatOf(Bytes(), request->out);
    if (request->outKind == fileUnknown && unwritten != nullptr) {
        *problem = request->out + ": " + unwritten + " files are not written: bmphost writes BMP, PNG and PNM; use .bmp, .png, .pbm, .pgm, .ppm, .pnm, null: or a prefix such as png:";
        return false;
    }
    if (request->outKind == fileUnknown) {
        *problem = request->out + ": cannot tell the kind of file to write from its name; use .bmp, .png, .pbm, .pgm, .ppm, .pnm, null: or a prefix such as png:";
        return false;
    }
    const bool saveChoices = request->platformGiven || request->depthGiven || request->compressGiven;
    if (request->outKind != fileBmp && (saveChoices || request->dialog)) {
        *problem = "--os2, --windows, --depth, --rle and --dialog are for BMP output, and " + request->out + " is not one";
        return false;
    }
    if (request->backgroundGiven && request->inKind != filePng) {
        *problem = "--background is for PNG input, and " + request->in + " is not one";
        return false;
    }
    if (request->pngLevelGiven && request->outKind != filePng) {
        *problem = "--png-level is for PNG output, and " + request->out + " is not one";
        return false;
    }
    if (request->dialog && saveChoices) {
        *problem = "--dialog takes the choices from the dialog: leave out --os2, --windows, --depth and --rle";
        return false;
    }
    // Comes last because the reduction looks at outKind, which the tests above have shown to be a
    // kind that can be written.
    return checkReduction(request, problem);
}

}  // namespace

bool takeModuleOption(const std::vector<std::string>& args, size_t* index, std::string* path, std::string* problem) {
    // Returns true even when the path is missing or empty, because the argument was this option
    // all the same. The caller learns of the failure from a filled `problem`, so `problem` must be
    // empty before the call.
    bool missing = false;
    if (!takeValue(args, index, "--module", path, &missing)) {
        return false;
    }
    if (missing || path->empty()) {
        *problem = "--module needs the path of the module";
    }
    return true;
}

// Tries each argument against the options in turn and takes what is left as a file. Branches that
// fall through to the end of the loop body are copied to eachOptions; those that use continue are
// not.
bool parseConvertRequest(const std::vector<std::string>& args, ConvertRequest* request, std::string* problem) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // takeValue moves `i` on when the value is a separate argument. `first` keeps the option's
        // own position, so that both "--depth" and "8" are copied to eachOptions.
        const size_t first = i;
        std::string value;
        bool missing = false;
        if (optionsEnded) {
            files.push_back(arg);
            continue;
        } else if (arg == "--") {
            optionsEnded = true;
            continue;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing stops here with the files not yet looked at, so a caller must test `help`,
            // and likewise `version`, before it uses in or out.
            request->help = true;
            return true;
        } else if (arg == "--os2" || arg == "--windows") {
            const bool os2 = arg == "--os2";
            // Repeating the same platform is accepted; only the opposite one is a conflict.
            // platformGiven is needed because choices.os2 alone cannot tell a default from a
            // choice.
            if (request->platformGiven && request->choices.os2 != os2) {
                *problem = "--os2 and --windows exclude each other";
                return false;
            }
            request->platformGiven = true;
            request->choices.os2 = os2;
        } else if (arg == "--rle") {
            request->choices.compress = true;
            request->compressGiven = true;
        } else if (arg == "--dialog") {
            request->dialog = true;
        } else if (arg == "--dither") {
            request->dither = true;
        } else if (arg == "--quiet" || arg == "-q") {
            request->quiet = true;
            continue;
        } else if (arg == "--version") {
            request->version = true;
            return true;
        } else if (takeValue(args, &i, "--colors", &value, &missing)) {
            if (missing || !parseCount(value, 2, 256, &request->colours)) {
                *problem = "--colors takes 2 to 256";
                return false;
            }
            request->coloursGiven = true;
        } else if (takeValue(args, &i, "-j", &value, &missing) || takeValue(args, &i, "--jobs", &value, &missing) ||
                   takeJoinedValue(arg, "-j", &value)) {
            // The spellings "-j 8", "-j=8", "--jobs 8", "--jobs=8" and "-j8" all arrive here. The
            // joined form is tried last, since it would read "-j=8" as the value "=8".
            if (missing || !parseCount(value, 1, maxJobs, &request->jobs)) {
                *problem = "-j takes 1 to " + std::to_string(maxJobs) + " conversions at a time";
                return false;
            }
            continue;
        } else if (takeValue(args, &i, "--to", &value, &missing)) {
            std::string rest;
            // The colon turns the value into a prefix, so --to shares the table and the case rules
            // of "png:". An empty value becomes ":", which is no known prefix.
            request->toKind = kindPrefixOf(value + ":", &rest);
            if (missing || request->toKind == fileUnknown) {
                *problem = "--to takes bmp, png, pnm, ppm, pgm or pbm";
                return false;
            }
            continue;
        } else if (takeValue(args, &i, "--depth", &value, &missing)) {
            if (missing || !parseDepth(value, &request->choices.depth)) {
                *problem = "--depth takes 1, 4, 8 or 24";
                return false;
            }
            request->depthGiven = true;
        } else if (takeValue(args, &i, "--mode", &value, &missing)) {
            if (missing || !modeFromName(value, &request->mode)) {
                *problem = "--mode takes bitmap, gray, indexed or rgb";
                return false;
            }
            request->modeGiven = true;
        } else if (takeValue(args, &i, "--background", &value, &missing)) {
            if (missing || !parseColour(value, &request->background)) {
                *problem = "--background takes a colour: #RRGGBB, white or black";
                return false;
            }
            request->backgroundGiven = true;
        } else if (takeValue(args, &i, "--png-level", &value, &missing)) {
            if (missing || value.size() != 1 || value[0] < '0' || value[0] > '9') {
                *problem = "--png-level takes 0 to 9";
                return false;
            }
            request->pngLevel = value[0] - '0';
            request->pngLevelGiven = true;
        } else if (takeModuleOption(args, &i, &request->modulePath, problem)) {
            // An empty `problem` means that the path was taken. A message left in it from before
            // the call would stop the parsing here.
            if (!problem->empty()) {
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            *problem = "unknown option " + arg;
            return false;
        } else {
            files.push_back(arg);
            continue;
        }
        // What each file's conversion takes; -j, --to and --quiet (each gets --quiet) stay here.
        request->eachOptions.insert(request->eachOptions.end(), args.begin() + first, args.begin() + i + 1);
    }
    // --to selects the folder form even for two files. Without it, three or more files ending in a
    // folder go there as well, to be told that --to is needed and not that there are too many
    // files.
    if (request->toKind != fileUnknown || (files.size() > 2 && isDirectory(files.back()))) {
        return takeFolder(files, request, problem);
    }
    if (files.size() != 2) {
        *problem = files.size() < 2 ? "convert needs IN and OUT" : "convert takes one IN and one OUT, or IN... DIR --to KIND";
        return false;
    }
    request->in = files[0];
    const FileKind forced = kindPrefixOf(files[0], &request->in);
    // A prefix settles IN's kind for good: resolveKinds then looks at neither the content nor the
    // name.
    if (forced != fileUnknown) {
        request->inKind = forced;
        request->inKindForced = true;
    }
    request->inFile = request->in;
    return takeOut(files[1], request, problem);
}

bool resolveKinds(ConvertRequest* request, const Bytes& head, std::string* problem, bool* refused) {
    *refused = false;
    if (!request->inKindForced) {
        const char* unread = unreadFormatOf(head, request->in);
        if (unread != nullptr) {
            *problem = std::string(unread) + " files are not supported: bmphost reads BMP, PNG and PNM";
            *refused = true;
            return false;
        }
        // Content goes before the name, so a PNG file called "a.bmp" is read as PNG. The extension
        // decides only when the bytes tell nothing, as with an empty head.
        request->inKind = kindOfContent(head);
        if (request->inKind == fileUnknown) {
            request->inKind = fileKindOf(request->in);
        }
    }
    return checkKinds(request, problem);
}
