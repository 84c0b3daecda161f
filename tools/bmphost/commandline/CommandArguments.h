// What the command line gave each command, as CommandLine parses it.
#pragma once

#include <string>
#include <vector>

// What `info` was given.
struct InfoArguments {
    std::vector<std::string> files;
    std::string modulePath;  // empty: the module bmphost finds by itself
    bool json = false;
    std::string format;  // --format's pattern (InfoFormat.h); empty: not given
};

// The most conversions run at a time (-j): as many processes as Windows waits on at once.
const int maxJobs = 64;

// What `convert` was given, each value within its declared choices or range. A value left at
// its initial one was not given.
struct ConvertArguments {
    std::vector<std::string> files;  // IN OUT, or IN... DIR
    std::string modulePath;
    bool os2 = false;
    bool windows = false;
    int depth = 0;
    bool rle = false;
    bool dialog = false;
    std::string mode;
    int colours = 0;
    bool dither = false;
    std::string background;
    int pngLevel = -1;
    std::string to;
    int jobs = 0;
    bool quiet = false;
    bool noClobber = false;
    // The options as each conversion of a batch takes them again: all given but --to, -j and
    // --quiet.
    std::vector<std::string> eachFileOptions;
};
