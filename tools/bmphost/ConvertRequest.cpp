#include "ConvertRequest.h"

#include "ImageModes.h"

namespace {

// An option's value: "--name=value" or "--name value". False when the option is not `name`.
bool takeValue(const std::vector<std::string>& args, size_t* index, const std::string& name, std::string* value,
               bool* missing) {
    const std::string& arg = args[*index];
    if (arg.compare(0, name.size() + 1, name + "=") == 0) {
        *value = arg.substr(name.size() + 1);
        return true;
    }
    if (arg != name) {
        return false;
    }
    if (*index + 1 >= args.size()) {
        *missing = true;
        return true;
    }
    *value = args[++*index];
    return true;
}

bool parseDepth(const std::string& text, int* depth) {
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
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// "white", "black", or six hexadecimal digits after an optional '#'.
bool parseColour(const std::string& text, Colour* colour) {
    if (text == "white" || text == "black") {
        const uint8_t level = text == "white" ? 255 : 0;
        *colour = Colour{level, level, level};
        return true;
    }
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
        samples[k] = static_cast<uint8_t>(high * 16 + low);
    }
    *colour = Colour{samples[0], samples[1], samples[2]};
    return true;
}

bool checkKinds(ConvertRequest* request, std::string* problem) {
    request->inKind = fileKindOf(request->in);
    request->outKind = fileKindOf(request->out);
    if (request->inKind == fileNull) {
        *problem = "null: is an output only: it discards what it is given";
        return false;
    }
    if (!isReadableKind(request->inKind)) {
        *problem = request->in + ": cannot tell the kind of file to read from its name; use .bmp, .png, .pbm, .pgm, .ppm or .pnm";
        return false;
    }
    if (request->outKind == fileUnknown) {
        *problem = request->out + ": cannot tell the kind of file to write from its name; use .bmp, .png, .pbm, .pgm, .ppm, .pnm or null:";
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
    return true;
}

}  // namespace

bool takeModuleOption(const std::vector<std::string>& args, size_t* index, std::string* path, std::string* problem) {
    bool missing = false;
    if (!takeValue(args, index, "--module", path, &missing)) {
        return false;
    }
    if (missing || path->empty()) {
        *problem = "--module needs the path of the module";
    }
    return true;
}

bool parseConvertRequest(const std::vector<std::string>& args, ConvertRequest* request, std::string* problem) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        bool missing = false;
        if (optionsEnded) {
            files.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            request->help = true;
            return true;
        } else if (arg == "--os2" || arg == "--windows") {
            const bool os2 = arg == "--os2";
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
            if (!problem->empty()) {
                return false;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            *problem = "unknown option " + arg;
            return false;
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) {
        *problem = files.size() < 2 ? "convert needs IN and OUT" : "convert takes one IN and one OUT";
        return false;
    }
    request->in = files[0];
    request->out = files[1];
    return checkKinds(request, problem);
}
