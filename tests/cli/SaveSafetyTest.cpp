// A save that fails or is cancelled leaves an existing OUT byte for byte as it was and no
// partial file beside it; one that succeeds replaces OUT and leaves nothing else behind. The
// cancel comes through BMPHOST_CANCEL_AT_ROW, with which bmphost interrupts itself as Ctrl-C
// would at the Nth row the module asks about; the failure through BMPHOST_FAIL_WRITE_AT, a
// full disk at that byte of the module's file.
#include <gtest/gtest.h>

#include <algorithm>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

const int pictureRows = 9;

struct Interrupted {
    const char* name;
    const char* input;
    const char* output;
    std::vector<std::string> options;
    Environment environment;
    int status;
    const char* message;  // on standard error, after the file's name
    bool namesInput;      // the message names IN (the read was cancelled), else OUT
};

std::vector<Interrupted> interruptions() {
    return {
        {"save cancelled", "in.png", "out.bmp", {"--mode", "indexed", "--rle"}, {{"BMPHOST_CANCEL_AT_ROW", "4"}}, 130,
         "saving cancelled; nothing was written", false},
        {"first row of a save cancelled", "in.png", "out.bmp", {}, {{"BMPHOST_CANCEL_AT_ROW", "1"}}, 130,
         "saving cancelled; nothing was written", false},
        {"read cancelled", "in.bmp", "out.png", {}, {{"BMPHOST_CANCEL_AT_ROW", "3"}}, 130, "reading cancelled", true},
        // The read asks about every row of IN first, then the save about its own.
        {"save after a read cancelled", "in.bmp", "out.bmp", {"--os2"},
         {{"BMPHOST_CANCEL_AT_ROW", std::to_string(pictureRows + 2)}}, 130, "saving cancelled; nothing was written", false},
        {"disk full in the headers", "in.png", "out.bmp", {}, {{"BMPHOST_FAIL_WRITE_AT", "30"}}, 1,
         "not written (errWrite): the file could not be written; the disk may be full", false},
        // The headers and palette of this file end at byte 102.
        {"disk full in the rows", "in.bmp", "out.bmp", {"--rle"}, {{"BMPHOST_FAIL_WRITE_AT", "110"}}, 1,
         "not written (errWrite): the file could not be written; the disk may be full", false},
    };
}

Bytes inputFor(const std::string& name) {
    const Picture picture = testPicture(23, pictureRows, 12);
    return name == "in.png" ? pngOf(picture) : bmpOf(picture, 8);
}

TEST(SaveSafetyTest, AFailedOrCancelledSaveLeavesOutAsItWasAndNothingElse) {
    const Bytes previous = {'t', 'h', 'e', ' ', 'o', 'l', 'd', ' ', 'O', 'U', 'T', '\n'};
    for (const Interrupted& item : interruptions()) {
        for (bool outExists : {true, false}) {
            SCOPED_TRACE(std::string(item.name) + (outExists ? ", OUT exists" : ", no OUT"));
            TempFolder folder;
            const std::string in = folder.file(item.input);
            const std::string out = folder.file(item.output);
            writeBytes(in, inputFor(item.input));
            if (outExists) {
                writeBytes(out, previous);
            }
            std::vector<std::string> args = {"convert", in, out};
            args.insert(args.end(), item.options.begin(), item.options.end());
            const ProgramRun run = runBmphost(args, item.environment);
            EXPECT_EQ(run.status, item.status);
            EXPECT_EQ(run.out, "");
            const std::string named = item.namesInput ? in : out;
            EXPECT_NE(run.err.find("bmphost: " + named + ": " + item.message), std::string::npos) << run.err;
            std::vector<std::string> expected = {item.input};
            if (outExists) {
                expected.push_back(item.output);
                EXPECT_EQ(readBytes(out), previous);
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(folder.entries(), expected);
        }
    }
}

TEST(SaveSafetyTest, ARefusedInputLeavesOutAlone) {
    TempFolder folder;
    const std::string in = folder.file("in.bmp");
    const std::string out = folder.file("out.bmp");
    const Bytes previous = bmpOf(testPicture(3, 3, 2), 8);
    Bytes sixteenBits = bmpOf(testPicture(3, 3, 2), 24);
    sixteenBits[28] = 16;
    writeBytes(in, sixteenBits);
    writeBytes(out, previous);
    const ProgramRun run = runBmphost({"convert", in, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(in + ": refused (errCannotRead): 16-bit BMP files are not supported"), std::string::npos) << run.err;
    EXPECT_EQ(readBytes(out), previous);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

TEST(SaveSafetyTest, ASaveThatSucceedsReplacesOutAndLeavesNothingElse) {
    for (const char* output : {"out.bmp", "out.png", "out.ppm"}) {
        SCOPED_TRACE(output);
        TempFolder folder;
        const std::string in = folder.file("in.bmp");
        const std::string out = folder.file(output);
        const Picture picture = testPicture(23, pictureRows, 12);
        writeBytes(in, bmpOf(picture, 8));
        writeBytes(out, Bytes(5000, 'x'));
        const ProgramRun run = runBmphost({"convert", in, out});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_LT(readBytes(out).size(), 5000u);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.bmp", output}));
    }
}

TEST(SaveSafetyTest, AnOutputFolderThatDoesNotExistIsNamed) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    writeBytes(in, inputFor("in.png"));
    for (const char* output : {"out.bmp", "out.png"}) {
        SCOPED_TRACE(output);
        const std::string out = folder.file(std::string("missing/") + output);
        const ProgramRun run = runBmphost({"convert", in, out});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("bmphost: " + out + ": "), std::string::npos) << run.err;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.png"});
}

}  // namespace
