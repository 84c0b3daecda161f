// The convert command's arguments.
#pragma once

#include <string>
#include <vector>

#include "FileKinds.h"
#include "ImageModes.h"
#include "PngFiles.h"
#include "SaveChoices.h"

struct ConvertRequest {
    std::string in;
    std::string out;
    FileKind inKind = fileUnknown;
    FileKind outKind = fileUnknown;
    std::string modulePath;  // empty: the module beside bmphost
    SaveChoices choices;
    bool platformGiven = false;
    bool depthGiven = false;
    bool compressGiven = false;
    bool modeGiven = false;
    int16_t mode = 0;
    Colour background = {255, 255, 255};  // under transparent pixels of a PNG IN
    bool backgroundGiven = false;
    int pngLevel = defaultPngLevel;       // zlib's level for a PNG OUT
    bool pngLevelGiven = false;
    bool dialog = false;
    bool help = false;
};

// False with the problem when the arguments are not a convert command bmphost can carry out.
bool parseConvertRequest(const std::vector<std::string>& args, ConvertRequest* request, std::string* problem);

// --module PATH or --module=PATH at args[*index]; advances past it. True when it was one.
bool takeModuleOption(const std::vector<std::string>& args, size_t* index, std::string* path, std::string* problem);
