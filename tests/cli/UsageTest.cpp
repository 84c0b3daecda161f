// bmphost's command line: help for each command, and exit status 2 with a message for every
// command line it cannot carry out.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

TEST(UsageTest, HelpIsPrintedForEachCommand) {
    // Each pair holds the arguments and the text the output must begin with. The last case gives
    // no OUT and names a file the test never makes, yet help is printed with status 0, so the
    // request for help wins over both.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "usage: bmphost info"},
        {{"help"}, "usage: bmphost info"},
        {{"info", "--help"}, "usage: bmphost info [--json|--format PATTERN] [--module PATH] FILE..."},
        {{"convert", "--help"}, "usage: bmphost convert IN OUT"},
        {{"convert", "a.bmp", "-h"}, "usage: bmphost convert IN OUT"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.first.back());
        const ProgramRun run = runBmphost(item.first);
        EXPECT_EQ(run.status, 0);
        // rfind from position 0 can match only at the very start, so 0 means "begins with" and
        // anything else comes back as npos.
        EXPECT_EQ(run.out.rfind(item.second, 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST(UsageTest, EveryCommandPrintsTheVersion) {
    const ProgramRun main = runBmphost({"--version"});
    EXPECT_EQ(main.status, 0);
    EXPECT_EQ(main.out.rfind("bmphost ", 0), 0u) << main.out;
    // The bare name, a space and a newline make 9 characters. A longer output must hold something
    // more, without this test having to know the version.
    EXPECT_GT(main.out.size(), std::string("bmphost \n").size());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "--version"},
                                                 std::vector<std::string>{"convert", "a.png", "--version"}}) {
        const ProgramRun run = runBmphost(args);
        EXPECT_EQ(run.status, 0);
        // Comparing with the first run's output ties the commands to one version text, even where
        // convert has been given no OUT.
        EXPECT_EQ(run.out, main.out);
    }
}

TEST(UsageTest, QuietPrintsNothingButErrors) {
    TempFolder folder;
    writeBytes(folder.file("in.png"), pngOf(testPicture(5, 5, 4)));
    ProgramRun run = runBmphost({"convert", "--quiet", folder.file("in.png"), folder.file("out.bmp")});
    EXPECT_EQ(run.status, 0) << run.err;
    // Joining the two streams lets one comparison show that both are empty, and a failure prints
    // whichever was not.
    EXPECT_EQ(run.out + run.err, "");
    // Silence alone could also mean that nothing was done, so the saved file is decoded.
    EXPECT_EQ(decodeBmpFile(folder.file("out.bmp")).width, 5);
    // The command line is valid here and the file is what fails, hence status 1 and not 2. The
    // message must still reach the error stream under -q.
    run = runBmphost({"convert", "-q", folder.file("missing.png"), folder.file("out.bmp")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("bmphost: " + folder.file("missing.png") + ": "), std::string::npos) << run.err;
}

TEST(UsageTest, CommandLinesThatCannotBeCarriedOutEndWithStatusTwo) {
    // Each pair holds the arguments and the text that must follow "bmphost: ". The test makes none
    // of the files named, yet expects 2 and not the 1 that a missing input gives, so these
    // refusals may not depend on the inputs being there.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "a command is needed"},
        {{"show", "a.bmp"}, "unknown command show"},
        {{"info"}, "info needs at least one FILE"},
        {{"info", "--verbose", "a.bmp"}, "unknown option --verbose"},
        {{"info", "a.bmp", "--module"}, "--module needs the path of the module"},
        {{"convert", "a.bmp"}, "convert needs IN and OUT"},
        {{"convert", "a.bmp", "b.bmp", "c.bmp"}, "convert takes one IN and one OUT"},
        {{"convert", "a.bmp", "b.bmp", "--depth", "16"}, "--depth takes 1, 4, 8 or 24"},
        {{"convert", "a.bmp", "b.bmp", "--depth"}, "--depth takes 1, 4, 8 or 24"},
        {{"convert", "a.bmp", "b.bmp", "--mode", "cmyk"}, "--mode takes bitmap, gray, indexed or rgb"},
        {{"convert", "a.bmp", "b.bmp", "--os2", "--windows"}, "--os2 and --windows exclude each other"},
        {{"convert", "a.bmp", "b.bmp", "--fast"}, "unknown option --fast"},
        {{"convert", "a.xyz", "b.bmp"}, "a.xyz: cannot tell the kind of file to read from its content or its name"},
        {{"convert", "null:", "b.bmp"}, "null: is an output only"},
        {{"convert", "a.bmp", "b.xyz"}, "b.xyz: cannot tell the kind of file to write"},
        // A kind bmphost reads none of is named as what is not written.
        {{"convert", "a.bmp", "b.tif"}, "b.tif: TIFF files are not written: bmphost writes BMP, PNG and PNM"},
        {{"convert", "a.bmp", "x.jpg"}, "x.jpg: JPEG files are not written: bmphost writes BMP, PNG and PNM"},
        {{"convert", "a.bmp", "b.png", "--rle"},
         "--os2, --windows, --depth, --rle and --dialog are for BMP output, and b.png is not one"},
        {{"convert", "a.bmp", "null:", "--windows"},
         "--os2, --windows, --depth, --rle and --dialog are for BMP output, and null: is not one"},
        {{"convert", "a.png", "b.bmp", "--dialog", "--depth", "8"}, "--dialog takes the choices from the dialog"},
        {{"convert", "a.bmp", "b.png", "--background", "#fff"}, "--background takes a colour: #RRGGBB, white or black"},
        {{"convert", "a.bmp", "b.png", "--background", "#ffffff"}, "--background is for PNG, GIF, TIFF, WebP and PAM input, and a.bmp is none of them"},
        {{"convert", "a.png", "b.bmp", "--png-level", "3"}, "--png-level is for PNG output, and b.bmp is not one"},
        {{"convert", "a.png", "b.png", "--png-level"}, "--png-level takes 0 to 9"},
        // After "--" every argument is a file, however it begins.
        {{"convert", "--", "a.bmp", "b.bmp", "--rle"}, "convert takes one IN and one OUT"},
        {{"convert", "a.bmp", "--", "--help"}, "--help: cannot tell the kind of file to write"},
    };
    for (const auto& item : cases) {
        // Traced by the message and not by an argument, since the first case has no arguments and
        // front() or back() of an empty vector is undefined.
        SCOPED_TRACE(item.second);
        const ProgramRun run = runBmphost(item.first);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Searched for and not compared whole, because some entries hold only the beginning of
        // their message.
        EXPECT_NE(run.err.find("bmphost: " + item.second), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
}

// A value joined by "=", as the next argument, or after a short option's letter: one meaning.
TEST(UsageTest, EveryWayOfGivingAValueMeansTheSame) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    writeBytes(in, pngOf(testPicture(6, 4, 5)));
    const std::string other = folder.file("other.png");
    writeBytes(other, pngOf(testPicture(5, 3, 4)));
    // If the "8" of the separate form were left among the file names, convert would see three of
    // them and refuse the line.
    for (const std::vector<std::string>& depth : {std::vector<std::string>{"--depth=8"},
                                                  std::vector<std::string>{"--depth", "8"}}) {
        SCOPED_TRACE(depth.front());
        std::vector<std::string> args = {"convert", in, folder.file("out.bmp"), "--mode=indexed"};
        args.insert(args.end(), depth.begin(), depth.end());
        ASSERT_EQ(runBmphost(args).status, 0);
        // The depth is read back from the saved file, as a status of 0 would not show that the
        // value had been taken.
        EXPECT_EQ(bmpKindOf(readBytes(folder.file("out.bmp"))).depth, 8);
    }
    // In "-qj2" the letters share one dash: q takes no value, so j follows it and takes the rest,
    // 2.
    for (const std::vector<std::string>& jobs :
         {std::vector<std::string>{"-j2"}, std::vector<std::string>{"-j", "2"}, std::vector<std::string>{"--jobs=2"},
          std::vector<std::string>{"-qj2"}}) {
        SCOPED_TRACE(jobs.front());
        // A new folder for each form, so the entries checked at the end come from this run alone.
        TempFolder target;
        // With two inputs the last argument is the folder to save in, and --to gives the kind that
        // no output name can. "BMP" is taken in capitals here, while --mode refuses "RGB" in the
        // test of ranges.
        std::vector<std::string> args = {"convert", in, other, target.file(""), "--to=BMP"};
        args.insert(args.end(), jobs.begin(), jobs.end());
        const ProgramRun run = runBmphost(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // A line a file, in the order their conversions end, then the summary.
        const std::vector<std::string> expected =
            jobs.front() == "-qj2" ? std::vector<std::string>{}
                                   : std::vector<std::string>{in + " -> " + target.file("in.bmp"),
                                                              other + " -> " + target.file("other.bmp"),
                                                              "2 converted, 0 failed, 2 at a time"};
        std::vector<std::string> lines = linesOf(run.out);
        // The two conversions may end in either order, so their lines are sorted, which puts
        // in.png before other.png. The summary is left out of the sort and must already be last.
        // The size check also keeps end() - 1 from being formed on the quiet run's empty list.
        if (lines.size() == 3) {
            std::sort(lines.begin(), lines.end() - 1);
        }
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(target.entries(), (std::vector<std::string>{"in.bmp", "other.bmp"}));
    }
}

// Each range is taken up to its ends and refused past them, whatever the form of the value.
TEST(UsageTest, RangesAndChoicesAreTakenToTheirEnds) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    writeBytes(in, pngOf(testPicture(6, 4, 5)));
    // Both ends of each range are covered, 0 and 9 for the level, 2 and 256 for the colours, with
    // each option given once joined and once as two arguments.
    for (const std::vector<std::string>& taken :
         {std::vector<std::string>{"--png-level=0"}, std::vector<std::string>{"--png-level", "9"},
          std::vector<std::string>{"--colors", "2"}, std::vector<std::string>{"--colors=256"}}) {
        SCOPED_TRACE(taken.front());
        std::vector<std::string> args = {"convert", in, folder.file("out.png")};
        args.insert(args.end(), taken.begin(), taken.end());
        EXPECT_EQ(runBmphost(args).status, 0);
    }
    TempFolder target;
    // 64 is the upper end for -j and is accepted even with a single input to convert.
    EXPECT_EQ(runBmphost({"convert", in, target.file(""), "--to", "png", "-j64"}).status, 0);
    // Besides values just past an end, such as 65 and -1, the list holds forms that a plain strtol
    // would let through: "+2" as 2, " 5" as 5, "08" as 8, and "2.0" as 2 with the rest unread. A
    // value must therefore be written exactly as a plain number.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"-j65"}, "-j takes 1 to 64 conversions at a time"},
        {{"--jobs=+2"}, "-j takes 1 to 64 conversions at a time"},
        {{"--png-level=-1"}, "--png-level takes 0 to 9"},
        {{"--png-level", " 5"}, "--png-level takes 0 to 9"},
        {{"--colors=2.0"}, "--colors takes 2 to 256"},
        {{"--depth=08"}, "--depth takes 1, 4, 8 or 24"},
        {{"--mode", "RGB"}, "--mode takes bitmap, gray, indexed or rgb"},
        {{"--background="}, "--background takes a colour: #RRGGBB, white or black"},
        {{"--module="}, "--module needs the path of the module"},
        {{"--module"}, "--module needs the path of the module"},
        {{"--rle=x"}, "--rle takes no value"},
        {{"--windows", "--os2"}, "--os2 and --windows exclude each other"},
        {{"--dialog", "--rle"},
         "--dialog takes the choices from the dialog: leave out --os2, --windows, --depth and --rle"},
    };
    for (const auto& item : refused) {
        SCOPED_TRACE(item.first.front());
        std::vector<std::string> args = {"convert", in, folder.file("out.png")};
        // The refused arguments go last, so that a lone "--module" really has nothing after it to
        // take as its value.
        args.insert(args.end(), item.first.begin(), item.first.end());
        const ProgramRun run = runBmphost(args);
        EXPECT_EQ(run.status, 2);
        // The whole error output is compared, which pins the message's full wording, the hint on
        // the second line, and that nothing else is printed.
        EXPECT_EQ(run.err, "bmphost: " + item.second + "\nTry 'bmphost convert --help'.\n");
    }
}

TEST(UsageTest, AModuleThatCannotBeLoadedIsNamed) {
    TempFolder folder;
    const std::string in = folder.file("in.bmp");
    const std::string notModule = folder.file("not-a-module.dll");
    writeBytes(in, bmpOf(testPicture(2, 2, 2), 8));
    // A hundred zero bytes carry no executable header of any platform, so the file exists and can
    // be read but cannot be loaded. The input beside it is a good BMP, which leaves the module as
    // the only cause of failure.
    writeBytes(notModule, Bytes(100, 0));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", "--module", notModule, in},
          std::vector<std::string>{"convert", in, "null:", "--module=" + notModule}}) {
        SCOPED_TRACE(args[0]);
        const ProgramRun run = runBmphost(args);
        // The command line itself is in order and the failure comes in carrying it out, so the
        // status is 1.
        EXPECT_EQ(run.status, 1);
        // Only the path is pinned, and the reason that follows it is left open.
        EXPECT_NE(run.err.find("bmphost: " + notModule + ": "), std::string::npos) << run.err;
    }
}

#if !defined(_WIN32)
TEST(UsageTest, TheDialogNeedsTheWindowsBuild) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    const std::string out = folder.file("out.bmp");
    writeBytes(in, pngOf(testPicture(4, 4, 3)));
    const ProgramRun run = runBmphost({"convert", in, out, "--dialog"});
    // Input and output are both usable here, so the option alone causes the refusal, and it counts
    // as a command line that cannot be carried out.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--dialog opens the module's Windows dialog"), std::string::npos) << run.err;
    // The refusal must come before OUT is created.
    EXPECT_FALSE(fileExists(out));
}
#endif

}  // namespace
