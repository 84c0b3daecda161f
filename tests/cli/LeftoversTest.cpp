// However a conversion ends, no file of bmphost's is left behind, neither beside OUT nor in
// the system's folder for temporary files (TMPDIR, a fresh folder per test): a reader that
// leaves the pipe (SIGPIPE), a size limit on files (SIGXFSZ) and SIGKILL, which nothing can
// handle, during a save; on Windows TerminateProcess, its like. Natively each runs with
// unnamed temporary files and as on a file system without them, where SIGKILL leaves the
// save's named file.
#include <gtest/gtest.h>

#include <algorithm>

#if !defined(_WIN32)
#include <signal.h>
#endif

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

#if defined(_WIN32)

TEST(LeftoversTest, AProcessTerminatedDuringASaveLeavesOutAsItWasAndNothingElse) {
    for (const char* output : {"out.bmp", "out.png"}) {
        SCOPED_TRACE(output);
        TempFolder folder;
        const std::string in = folder.file("in.bmp");
        const std::string out = folder.file(output);
        // Large enough that the save's file stays open well past a poll of the folder.
        writeBytes(in, bmpOf(testPicture(4000, 4000, 200), 8));
        writeBytes(out, Bytes{'o', 'l', 'd'});
        {
            // Windows names the file while it fills, held for deletion when its last handle closes.
            StartedProgram program({bmphostPath(), "convert", in, out, "--quiet"});
            ASSERT_TRUE(program.started());
            ASSERT_TRUE(saveBeganIn(folder, program.processId(), temporaryFileWays()[0])) << "the save never began";
        }  // terminated here, as it still runs
        EXPECT_EQ(readBytes(out), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.bmp", output}));
    }
}

#else

// A 24-bit BMP of 300 x 300 pixels is 270 KB: more than a pipe holds and than the limit below.
const int side = 300;

Picture largePicture(int sides = side) {
    return testPicture(sides, sides, 200);
}

// Pixels that no filter or deflate shrinks, so that a PNG of them is as large as the picture.
Picture noisePicture(int sides) {
    Picture picture;
    picture.width = sides;
    picture.height = sides;
    uint32_t state = 2463534242u;
    for (int i = 0; i < sides * sides; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        picture.pixels.push_back(Rgb{static_cast<uint8_t>(state), static_cast<uint8_t>(state >> 8),
                                     static_cast<uint8_t>(state >> 16)});
    }
    return picture;
}

// Each test twice: with unnamed temporary files, and as on a file system without them.
class LeftoversTest : public ::testing::TestWithParam<TemporaryFiles> {
protected:
    // A shell line run by bash, with bmphost as $0 and TMPDIR pointing at `temporary`.
    ProgramRun runShell(const std::string& line, const TempFolder& temporary, const std::vector<std::string>& args) {
        std::vector<std::string> all = {"/bin/bash", "-c", line, bmphostPath()};
        all.insert(all.end(), args.begin(), args.end());
        Environment environment = GetParam().environment;
        environment.emplace_back("TMPDIR", temporary.file(""));
        return runProgram(all, environment);
    }
};

INSTANTIATE_TEST_SUITE_P(TemporaryFiles, LeftoversTest, ::testing::ValuesIn(temporaryFileWays()),
                         [](const ::testing::TestParamInfo<TemporaryFiles>& way) { return std::string(way.param.name); });

TEST_P(LeftoversTest, AReaderThatLeavesThePipeEndsBmphostQuietlyWithNothingLeft) {
    const struct {
        const char* name;
        const char* in;
        const char* out;
        bool noise;  // PNG compresses the test picture to less than a pipe holds
    } cases[] = {
        {"BMP to standard output", "in.png", "bmp:-", false},
        {"PNG to standard output, by bands", "in.bmp", "png:-", true},
        {"PPM to standard output", "in.png", "ppm:-", false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        TempFolder folder;
        TempFolder temporary;
        const std::string in = folder.file(item.in);
        const Picture picture = item.noise ? noisePicture(side) : largePicture();
        writeBytes(in, std::string(item.in) == "in.png" ? pngOf(picture) : bmpOf(picture, 24));
        // bmphost's own status, from the pipeline's first command.
        const ProgramRun run = runShell("\"$0\" convert \"$1\" \"$2\" | head -c2 >/dev/null; exit ${PIPESTATUS[0]}",
                                        temporary, {in, item.out});
        EXPECT_EQ(run.status, 141) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(temporary.entries(), std::vector<std::string>{});
        EXPECT_EQ(folder.entries(), std::vector<std::string>{item.in});
    }
}

TEST_P(LeftoversTest, AFileSizeLimitEndsTheSaveWithItsReasonAndNothingLeft) {
    for (const char* out : {"out.bmp", "out.ppm", "bmp:-"}) {
        SCOPED_TRACE(out);
        TempFolder folder;
        TempFolder temporary;
        const std::string in = folder.file("in.png");
        writeBytes(in, pngOf(largePicture()));
        const std::string target = std::string(out) == "bmp:-" ? out : folder.file(out);
        // 100 blocks of 1024 bytes; standard output goes to a file that the limit binds too.
        const ProgramRun run =
            runShell("ulimit -f 100; exec \"$0\" convert \"$1\" \"$2\" > \"$3\"", temporary, {in, target, folder.file("stdout")});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("not written: a file reached the limit on file sizes (ulimit -f)"), std::string::npos)
            << run.err;
        EXPECT_EQ(temporary.entries(), std::vector<std::string>{});
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.png", "stdout"}));
    }
}

// SIGKILL cannot be handled: where a save's file is named while it fills, that name is the one
// thing left behind; scratch files (a PNG's rows, a reduced picture's) never have a name.
TEST_P(LeftoversTest, SigkillDuringASaveLeavesOutAsItWasAndNothingButANamedSaveFile) {
    const struct {
        const char* input;
        const char* output;
        std::vector<std::string> options;  // each makes the save long enough to be seen under way
    } cases[] = {
        {"in.bmp", "out.bmp", {"--rle"}},
        {"in.bmp", "out.png", {}},  // the module's bands wait in a scratch file
        {"in.png", "out.bmp", {"--colors", "200"}},  // the reduced rows wait in a scratch file
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(item.output) + (item.options.empty() ? "" : " " + item.options[0]));
        TempFolder folder;
        const std::string in = folder.file(item.input);
        const std::string out = folder.file(item.output);
        const Picture picture = testPicture(1500, 1500, 200);
        writeBytes(in, std::string(item.input) == "in.png" ? pngOf(picture) : bmpOf(picture, 8));
        writeBytes(out, Bytes{'o', 'l', 'd'});
        std::vector<std::string> args = {bmphostPath(), "convert", in, out};
        args.insert(args.end(), item.options.begin(), item.options.end());
        StartedProgram program(args, std::string(), GetParam().environment);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(saveBeganIn(folder, program.processId(), GetParam())) << "the save never began";
        kill(static_cast<pid_t>(program.processId()), SIGKILL);
        ProgramRun run;
        ASSERT_TRUE(program.wait(60000, &run));
        EXPECT_EQ(run.status, 128 + SIGKILL);
        EXPECT_EQ(readBytes(out), (Bytes{'o', 'l', 'd'}));
        std::vector<std::string> left = {item.input, item.output};
        if (GetParam().named) {
            left.push_back(std::string(item.output) + "." + std::to_string(program.processId()) + ".bmphost-partial");
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(folder.entries(), left);
    }
}

#endif

}  // namespace
