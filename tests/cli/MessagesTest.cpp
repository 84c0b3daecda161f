// What bmphost says when a file cannot be used: each message names the file and what
// happened to it, where the read ended in a damaged BMP, a folder given as a file, and the
// system's own reason when a file cannot be opened (SaveSafetyTest: or created).
#include <gtest/gtest.h>

#include <filesystem>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

// An 8-bit file of 12 palette entries whose pixel data, by its header, would begin inside
// the palette, cut short `paletteBytes` into the palette.
Bytes cutInsidePalette(size_t paletteBytes) {
    Bytes file = bmpOf(testPicture(16, 4, 12), 8);
    putDword(file, 10, 54);
    file.resize(54 + paletteBytes);
    return file;
}

struct Message {
    const char* name;
    const char* input;  // a file of the folder, or a folder when `content` is empty
    Bytes content;
    std::vector<std::string> command;  // IN, OUT and MISSING stand for paths in the folder
    const char* expected;              // after "bmphost: " and the command's first file
};

TEST(MessagesTest, EachFailureSaysWhatHappenedAndWhere) {
    const Bytes bmp = bmpOf(testPicture(9, 9, 12), 8);
    const std::vector<Message> cases = {
        {"cut in the palette", "in.bmp", cutInsidePalette(20), {"convert", "IN", "null:"},
         "refused (errRead): the file ends inside its palette"},
        {"cut in the pixel data", "in.bmp", Bytes(bmp.begin(), bmp.end() - 20), {"convert", "IN", "null:"},
         "refused (errRead): the file ends inside its pixel data"},
        {"cut in the pixel data, read by info", "in.bmp", Bytes(bmp.begin(), bmp.end() - 20), {"info", "IN"},
         "refused (errRead): the file ends inside its pixel data"},
        {"a folder to convert", "folder.bmp", Bytes(), {"convert", "IN", "OUT"}, "is a directory"},
        {"a folder to inspect", "folder.bmp", Bytes(), {"info", "IN"}, "is a directory"},
        {"a folder of another kind", "folder.png", Bytes(), {"convert", "IN", "null:"}, "is a directory"},
        {"no such file", "in.png", Bytes{1}, {"convert", "MISSING", "OUT"}, "cannot open it: No such file or directory"},
    };
    for (const Message& item : cases) {
        SCOPED_TRACE(item.name);
        TempFolder folder;
        const std::string in = folder.file(item.input);
        if (item.content.empty()) {
            std::filesystem::create_directory(in);
        } else {
            writeBytes(in, item.content);
        }
        std::vector<std::string> args;
        for (const std::string& arg : item.command) {
            args.push_back(arg == "IN"        ? in
                           : arg == "OUT"     ? folder.file("out.bmp")
                           : arg == "MISSING" ? folder.file("missing.png")
                                              : arg);
        }
        const ProgramRun run = runBmphost(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("bmphost: " + args[1] + ": " + item.expected), std::string::npos) << run.err;
        EXPECT_FALSE(fileExists(folder.file("out.bmp")));
    }
}

TEST(MessagesTest, AFolderGivenAsOutIsNamedAsOne) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    const std::string out = folder.file("out.bmp");
    writeBytes(in, pngOf(testPicture(5, 4, 3)));
    std::filesystem::create_directory(out);
    const ProgramRun run = runBmphost({"convert", in, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bmphost: " + out + ": is a directory"), std::string::npos) << run.err;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.png", "out.bmp"}));
}

TEST(MessagesTest, AfterTwoDashesAnArgumentIsAFileEvenWhenItLooksLikeAnOption) {
    TempFolder folder;
    const std::string in = folder.file("in.bmp");
    writeBytes(in, bmpOf(testPicture(4, 3, 2), 8));
    const ProgramRun converted = runBmphost({"convert", "--", in, folder.file("out.ppm")});
    EXPECT_EQ(converted.status, 0) << converted.err;
    const ProgramRun inspected = runBmphost({"info", "--", "--missing.bmp"});
    EXPECT_EQ(inspected.status, 1);
    EXPECT_NE(inspected.err.find("bmphost: --missing.bmp: cannot open it: "), std::string::npos) << inspected.err;
}

#if !defined(_WIN32)
TEST(MessagesTest, OutputLostOnStandardOutputIsAFailure) {
    TempFolder folder;
    const std::string in = folder.file("in.bmp");
    writeBytes(in, bmpOf(testPicture(4, 4, 3), 8));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", "--json", in}, std::vector<std::string>{"info", in},
          std::vector<std::string>{"convert", in, folder.file("out.png")},
          std::vector<std::string>{"convert", in, "bmp:-"}}) {
        SCOPED_TRACE(args[0] + " " + args[args.size() - 1]);
        std::vector<std::string> line = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full", bmphostPath()};
        line.insert(line.end(), args.begin(), args.end());
        const ProgramRun run = runProgram(line);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    }
}
#endif

}  // namespace
