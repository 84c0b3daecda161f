// The convert command's arguments.
#pragma once

#include <string>
#include <vector>

#include "commandline/CommandArguments.h"
#include "kinds/FileKinds.h"
#include "kinds/PngFiles.h"
#include "module/SaveChoices.h"
#include "pixels/ImageModes.h"

// "-" as IN: standard input; "-" after a kind's prefix as OUT: standard output.
const char* const standardStream = "-";

struct ConvertRequest {
    std::string in;      // IN as named, after its prefix
    std::string inFile;  // the file the module reads: IN's own, or a copy of its stream
    std::string out;     // OUT as named, after its prefix
    FileKind inKind = fileUnknown;
    FileKind outKind = fileUnknown;
    bool inKindForced = false;
    bool toStandardOutput = false;
    int colours = 0;        // --colors N; 0: no reduction asked for
    bool coloursGiven = false;
    bool dither = false;
    bool quiet = false;
    bool noClobber = false;  // an existing OUT is left alone
    // Many INs into a folder: the INs, the folder, the kind of file and the conversions at once,
    // and the options each conversion takes.
    std::vector<std::string> ins;
    std::string folder;
    FileKind toKind = fileUnknown;
    int jobs = 0;  // 0: as many as the machine has cores
    std::vector<std::string> eachOptions;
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
};

// False with the problem when the arguments are not a convert command bmphost can carry out.
// IN's kind is left to resolveKinds unless a prefix forced it.
bool parseConvertRequest(const ConvertArguments& arguments, ConvertRequest* request, std::string* problem);

// Whether the request converts many INs into a folder.
inline bool convertsMany(const ConvertRequest& request) {
    return !request.folder.empty();
}

// IN's kind from its first bytes (`head`: at least kindHeadBytes of them, or all there are),
// or its name, then whether the options fit the kinds. False with the problem; `refused` tells
// a file of a kind bmphost does not read (an exit status of 1) from a command line it cannot
// carry out (2).
bool resolveKinds(ConvertRequest* request, const Bytes& head, std::string* problem, bool* refused);

// The mode OUT's kind of file takes the image in (modeForFile), a mode asked for kept as asked.
inline int16_t fileModeOf(const ConvertRequest& request, const HostImage& image) {
    return request.modeGiven ? modeForKind(request.outKind, image.mode) : modeForFile(request.outKind, image);
}
