// bmphost convert IN... DIR --to KIND: each IN into DIR/NAME.EXT by a process of its own, a
// file that fails stopping no other, a line per file and a summary.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CliFiles.h"
#include "RunProgram.h"

#if !defined(_WIN32)
#include <csignal>
#endif

namespace {

// Four inputs, one of them unreadable, go through one batch command. The outcome is checked from
// four sides: the exit status, the error text, the report lines and the decoded pixels of what
// landed in the folder.
TEST(ManyFilesTest, EachFileIsConvertedIntoTheFolderAndAFailureStopsNoOther) {
    TempFolder folder;
    const Picture a = testPicture(8, 5, 6);
    const Picture b = testPicture(5, 9, 30);
    const Picture c = testPicture(4, 4, 3, true);
    writeBytes(folder.file("a.png"), pngOf(a));
    writeBytes(folder.file("b.bmp"), bmpOf(b, 8, 40, 1));
    writeBytes(folder.file("c.pgm"), pnmOf(c, '5'));
    // Forty 'x' bytes lack the PNG signature, so this input fails although its name ends in .png.
    writeBytes(folder.file("bad.png"), Bytes(40, 'x'));
    // The bad file stands second on purpose: with -j1 the files after it are reached only if the
    // batch goes on past a failure.
    const std::vector<std::string> ins = {folder.file("a.png"), folder.file("bad.png"), folder.file("b.bmp"),
                                          folder.file("c.pgm")};
    for (const char* jobs : {"-j1", "-j3"}) {
        SCOPED_TRACE(jobs);
        // A new folder for each pass, so that files left by -j1 cannot satisfy the checks of -j3.
        TempFolder target;
        writeBytes(target.file("a.png"), Bytes(5, 'o'));  // replaced, as a single conversion replaces it
        std::vector<std::string> args = {"convert"};
        args.insert(args.end(), ins.begin(), ins.end());
        args.insert(args.end(), {target.file(""), "--to", "png", jobs});
        const ProgramRun run = runBmphost(args);
        // One failure among four is enough for status 1, even though the other three were written.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("bmphost: " + folder.file("bad.png") + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.out.find(folder.file("bad.png") + ": failed (exit status 1)\n"), std::string::npos) << run.out;
        for (const char* name : {"a", "b", "c"}) {
            EXPECT_NE(run.out.find(" -> " + target.file(std::string(name) + ".png") + "\n"), std::string::npos) << run.out;
        }
        // jobs + 2 skips the characters "-j": "-j3" gives "3", so the line looked for is "3
        // converted, 1 failed, 3 at a time".
        EXPECT_NE(run.out.find("3 converted, 1 failed, " + std::string(jobs + 2) + " at a time\n"), std::string::npos)
            << run.out;
        // The whole listing is compared, so a bad.png or a temporary file left behind would fail
        // here too.
        EXPECT_EQ(target.entries(), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
        EXPECT_EQ(decodePngFile(target.file("a.png")).pixels, a.pixels);
        EXPECT_EQ(decodePngFile(target.file("b.png")).pixels, b.pixels);
        EXPECT_EQ(decodePngFile(target.file("c.png")).pixels, c.pixels);
    }
}

TEST(ManyFilesTest, OptionsReachEveryFileAndQuietPrintsOnlyErrors) {
    TempFolder folder;
    TempFolder target;
    // Twelve colours are too many for a 1-bit palette and fit the 16 entries of a 4-bit one, which
    // is why depth 4 is expected below.
    const Picture picture = testPicture(10, 6, 12);
    writeBytes(folder.file("one.png"), pngOf(picture));
    writeBytes(folder.file("two.ppm"), pnmOf(picture, '6'));
    const ProgramRun run = runBmphost({"convert", "--quiet", "--mode", "indexed", "--rle", folder.file("one.png"),
                                       folder.file("two.ppm"), target.file(""), "--to", "bmp"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    for (const char* name : {"one.bmp", "two.bmp"}) {
        const BmpKind kind = bmpKindOf(readBytes(target.file(name)));
        EXPECT_EQ(kind.depth, 4) << name;
        // 2 is the BMP header's value for 4-bit run-length encoding, so --rle reached this file's
        // conversion as well as --mode.
        EXPECT_EQ(kind.compression, 2u) << name;
        EXPECT_EQ(decodeBmpFile(target.file(name)).pixels, picture.pixels);
    }
}

TEST(ManyFilesTest, ABackgroundGoesToThePngInsAlone) {
    TempFolder folder;
    TempFolder target;
    const Picture picture = testPicture(6, 4, 5);
    writeBytes(folder.file("a.png"), pngOf(picture, false, true));
    writeBytes(folder.file("b.bmp"), bmpOf(picture, 24));
    // One --background is given for a PNG and a BMP together, and both have to convert. The count
    // of -j stands here as an argument of its own, where the first test joins it to the option.
    const ProgramRun run = runBmphost({"convert", folder.file("a.png"), folder.file("b.bmp"), target.file(""), "--to",
                                       "ppm", "--background", "black", "-j", "8"});
    EXPECT_EQ(run.status, 0) << run.err;
    // No more at a time than there are files.
    EXPECT_NE(run.out.find("2 converted, 0 failed, 2 at a time\n"), std::string::npos) << run.out;
    EXPECT_EQ(decodePnmFile(target.file("b.ppm")).pixels, picture.pixels);
    // The first row of a.png is transparent: black beneath it.
    const Picture composited = decodePnmFile(target.file("a.ppm"));
    // An assertion that ends the test, because the next line reads element 0 and an empty vector
    // has none.
    ASSERT_EQ(composited.pixels.size(), picture.pixels.size());
    EXPECT_EQ(composited.pixels[0], (Rgb{0, 0, 0}));
}

#if !defined(_WIN32)
// A SIGTERM to bmphost alone, as from a job scheduler, reaches the conversions under way: each
// stops and removes its temporary file, no further file is started, and bmphost ends with 143.
TEST(ManyFilesTest, ASigtermToBmphostStopsEveryConversion) {
    TempFolder folder;
    TempFolder target;
    // At 3000 by 3000 pixels of three bytes each, about 27 million bytes, a conversion lasts long
    // enough to be caught while it is saving.
    const Bytes large = pnmOf(testPicture(3000, 3000, 200), '6');
    // StartedProgram is given the whole command line, so the program's path comes first, which
    // runBmphost does not ask for. Four inputs with -j 2 leave two waiting when the signal
    // arrives.
    std::vector<std::string> args = {bmphostPath(), "convert", "-j", "2"};
    for (const char* name : {"a.ppm", "b.ppm", "c.ppm", "d.ppm"}) {
        writeBytes(folder.file(name), large);
        args.push_back(folder.file(name));
    }
    args.insert(args.end(), {target.file(""), "--to", "bmp"});
    StartedProgram program(args);
    ASSERT_TRUE(program.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool saving = false;
    // The assignment inside the condition keeps the last answer for the assertion after the loop.
    // The folder is looked at every 2 ms until an unnamed file is open in it, which shows that a
    // save has begun; the deadline keeps a run that never gets there from hanging.
    while (!(saving = unnamedFileOpenIn(target)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(saving) << "no conversion was seen under way";
    // The signal goes to this one process and not to its group, so the conversions stop only if
    // bmphost sees to it.
    kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ProgramRun run;
    ASSERT_TRUE(program.wait(60000, &run));
    // 143 is 128 + 15, the shell's way of writing an end by SIGTERM.
    EXPECT_EQ(run.status, 143) << run.out << run.err;
    // The two under way were stopped, not finished, and the others never begun.
    EXPECT_TRUE(target.entries().empty()) << target.entries().size();
}
#endif

struct BadBatch {
    std::vector<std::string> args;  // FOLDER stands for an existing folder
    // Part of the error text is enough: it is searched for anywhere in standard error.
    const char* problem;
};

// None of the inputs named here is created by the test, so the message has to come from checking
// the command line and not from opening a file. In the first case a/x.png and b/x.bmp would both
// become x.bmp in the folder; in the third no folder is given, so b.png is taken for it.
TEST(ManyFilesTest, BatchesThatCannotBeCarriedOutConvertNothing) {
    const std::vector<BadBatch> cases = {
        {{"a/x.png", "b/x.bmp", "FOLDER", "--to", "bmp"}, "would both be written to"},
        {{"a.png", "b.png", "FOLDER"}, "--to KIND is needed to convert into the folder"},
        {{"a.png", "b.png", "--to", "bmp"}, "is not one (it must exist)"},
        {{"a.png", "FOLDER", "--to", "gif"}, "--to takes bmp, png, pnm, ppm, pgm or pbm"},
        {{"a.png", "FOLDER", "--to", "bmp", "-j", "0"}, "-j takes 1 to 64"},
        {{"-", "FOLDER", "--to", "bmp"}, "standard input (-) is for a single IN"},
        {{"a.png", "FOLDER", "--to", "bmp", "--dialog"}, "--dialog asks for one file"},
    };
    for (const BadBatch& bad : cases) {
        SCOPED_TRACE(bad.problem);
        TempFolder target;
        std::vector<std::string> args = {"convert"};
        for (const std::string& arg : bad.args) {
            args.push_back(arg == "FOLDER" ? target.file("") : arg);
        }
        const ProgramRun run = runBmphost(args);
        // Status 2 marks a command line that cannot be carried out, as opposed to the 1 of a
        // conversion that failed.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(bad.problem), std::string::npos) << run.err;
        EXPECT_TRUE(target.entries().empty());
    }
}

}  // namespace
