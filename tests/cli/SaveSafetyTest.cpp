// A save that fails or is cancelled leaves an existing OUT byte for byte as it was and no
// partial file beside it; one that succeeds replaces OUT and leaves nothing else behind. The
// cancel comes through BMPHOST_CANCEL_AT_ROW, with which bmphost interrupts itself as Ctrl-C
// (or the signal of BMPHOST_CANCEL_SIGNAL) would at the Nth row it reads or writes, or
// natively from a real signal sent while it saves; the failure through BMPHOST_FAIL_WRITE_AT,
// a full disk at that byte of the module's file. The file replaced keeps its links and mode.
// Natively every test runs with unnamed temporary files and as on a file system without them
// (BMPHOST_NO_O_TMPFILE), where the save's file is named from the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

// The height of the picture inputFor() makes. The row numbers in interruptions() are reckoned from
// it, so the two must change together.
const int pictureRows = 9;

// One conversion that must not finish: what to convert, with which options and environment, and
// the status and message it must end with.
struct Interrupted {
    const char* name;
    const char* input;
    const char* output;
    std::vector<std::string> options;
    Environment environment;
    // 128 plus the signal's number for a cancel (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP),
    // 1 for a failed write.
    int status;
    const char* message;  // on standard error, after the file's name
    bool namesInput;      // the message names IN (the read was cancelled), else OUT
};

// A row number picks the phase that is interrupted. With 9 rows, pictureRows + 4 is 13: the read
// takes 1 to 9, so the cancel falls on the save's fourth row, while 3 is still inside the read.
// With --colors the second reading takes 10 to 18, so pictureRows + 2 (11) is in that reading and
// 2 * pictureRows + 3 (21) is the save's third row. For the write failures, byte 30 lies within a
// BMP's 54 bytes of headers, and byte 110 is 8 bytes past the palette's end.
std::vector<Interrupted> interruptions() {
    return {
        // The read counts every row of IN first, then the save its own.
        {"save cancelled", "in.png", "out.bmp", {"--mode", "indexed", "--rle"},
         {{"BMPHOST_CANCEL_AT_ROW", std::to_string(pictureRows + 4)}}, 130, "saving cancelled; nothing was written",
         false},
        {"first row of a save cancelled", "in.png", "out.bmp", {},
         {{"BMPHOST_CANCEL_AT_ROW", std::to_string(pictureRows + 1)}}, 130, "saving cancelled; nothing was written",
         false},
        {"read cancelled", "in.bmp", "out.png", {}, {{"BMPHOST_CANCEL_AT_ROW", "3"}}, 130, "reading cancelled", true},
        {"png read cancelled", "in.png", "out.bmp", {}, {{"BMPHOST_CANCEL_AT_ROW", "3"}}, 130, "reading cancelled", true},
        {"ppm read cancelled", "in.ppm", "out.bmp", {}, {{"BMPHOST_CANCEL_AT_ROW", "3"}}, 130, "reading cancelled", true},
        {"ppm read by rows cancelled", "in.ppm", "out.png", {}, {{"BMPHOST_CANCEL_AT_ROW", "4"}}, 130, "reading cancelled",
         true},
        {"png write cancelled", "in.bmp", "out.png", {}, {{"BMPHOST_CANCEL_AT_ROW", std::to_string(pictureRows + 5)}},
         130, "saving cancelled; nothing was written", false},
        {"save after a read cancelled", "in.bmp", "out.bmp", {"--os2"},
         {{"BMPHOST_CANCEL_AT_ROW", std::to_string(pictureRows + 2)}}, 130, "saving cancelled; nothing was written", false},
#if !defined(_WIN32)
        // SIGTERM and SIGHUP are heard where Ctrl-C is; the status is 128 plus their numbers.
        {"read ended by SIGTERM", "in.bmp", "out.ppm", {}, {{"BMPHOST_CANCEL_AT_ROW", "5"}, {"BMPHOST_CANCEL_SIGNAL", "TERM"}},
         143, "reading cancelled", true},
        {"save ended by SIGHUP", "in.bmp", "out.bmp", {"--rle"},
         {{"BMPHOST_CANCEL_AT_ROW", std::to_string(pictureRows + 4)}, {"BMPHOST_CANCEL_SIGNAL", "HUP"}}, 129,
         "saving cancelled; nothing was written", false},
        {"png write ended by SIGTERM", "in.bmp", "out.png", {},
         {{"BMPHOST_CANCEL_AT_ROW", std::to_string(pictureRows + 7)}, {"BMPHOST_CANCEL_SIGNAL", "TERM"}}, 143,
         "saving cancelled; nothing was written", false},
        {"png read ended by SIGHUP", "in.png", "out.ppm", {}, {{"BMPHOST_CANCEL_AT_ROW", "2"}, {"BMPHOST_CANCEL_SIGNAL", "HUP"}},
         129, "reading cancelled", true},
#endif
        // --colors reads IN twice over, then the module saves from the reduced rows' scratch file.
        {"reduction's second reading cancelled", "in.ppm", "out.bmp", {"--colors", "16"},
         {{"BMPHOST_CANCEL_AT_ROW", std::to_string(pictureRows + 2)}}, 130, "reading cancelled", true},
        {"reduced picture's save cancelled", "in.png", "out.bmp", {"--colors", "16", "--rle"},
         {{"BMPHOST_CANCEL_AT_ROW", std::to_string(2 * pictureRows + 3)}}, 130, "saving cancelled; nothing was written",
         false},
        {"disk full in a reduced picture's rows", "in.png", "out.bmp", {"--colors", "16", "--rle"},
         {{"BMPHOST_FAIL_WRITE_AT", "130"}}, 1,
         "not written (errWrite): the file could not be written; the disk may be full", false},
        {"disk full in the headers", "in.png", "out.bmp", {}, {{"BMPHOST_FAIL_WRITE_AT", "30"}}, 1,
         "not written (errWrite): the file could not be written; the disk may be full", false},
        // The headers and palette of this file end at byte 102.
        {"disk full in the rows", "in.bmp", "out.bmp", {"--rle"}, {{"BMPHOST_FAIL_WRITE_AT", "110"}}, 1,
         "not written (errWrite): the file could not be written; the disk may be full", false},
    };
}

// Each TEST_P below runs once for each entry of temporaryFileWays(), so a test must pass its
// environment on: through bmphost() here, or from GetParam() where it starts the program itself.
class SaveSafetyTest : public ::testing::TestWithParam<TemporaryFiles> {
protected:
    // bmphost with the environment of the test's way of making temporary files.
    ProgramRun bmphost(const std::vector<std::string>& args, Environment environment = Environment()) {
        // `environment` is taken by value, so the test's table is not changed. The way's pairs
        // come last and would win over a pair of the same name.
        environment.insert(environment.end(), GetParam().environment.begin(), GetParam().environment.end());
        return runBmphost(args, environment);
    }
};

// The lambda makes the way's name the end of the test's name, so a failure tells which way it was;
// googletest takes just letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(TemporaryFiles, SaveSafetyTest, ::testing::ValuesIn(temporaryFileWays()),
                         [](const ::testing::TestParamInfo<TemporaryFiles>& way) { return std::string(way.param.name); });

Bytes inputFor(const std::string& name) {
    const Picture picture = testPicture(23, pictureRows, 12);
    return name == "in.png" ? pngOf(picture) : name == "in.ppm" ? pnmOf(picture, '6') : bmpOf(picture, 8);
}

// Runs each interruption with and without an OUT beforehand. Afterwards the folder must hold
// exactly what it held before, so both a leftover temporary file and a newly made OUT fail the
// test.
TEST_P(SaveSafetyTest, AFailedOrCancelledSaveLeavesOutAsItWasAndNothingElse) {
    // Not a picture at all, so even a short start of a new file written over it would show.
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
            const ProgramRun run = bmphost(args, item.environment);
            EXPECT_EQ(run.status, item.status);
            EXPECT_EQ(run.out, "");
            // The message must name the file of the phase that was interrupted, which tells a
            // cancelled read from a cancelled save where the status is the same.
            const std::string named = item.namesInput ? in : out;
            EXPECT_NE(run.err.find("bmphost: " + named + ": " + item.message), std::string::npos) << run.err;
            if (!item.namesInput) {
                EXPECT_EQ(run.err.find("reading cancelled"), std::string::npos) << run.err;  // the read was whole
            }
            // Without an earlier OUT just the input may be there, which also proves that no OUT
            // was made.
            std::vector<std::string> expected = {item.input};
            if (outExists) {
                expected.push_back(item.output);
                EXPECT_EQ(readBytes(out), previous);
            }
            // Sorted to match the order in which the folder's entries are compared.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(folder.entries(), expected);
        }
    }
}

// The refusal comes from the input's content rather than from a cancel or a full disk, and OUT
// must survive it just the same.
TEST_P(SaveSafetyTest, ARefusedInputLeavesOutAlone) {
    TempFolder folder;
    const std::string in = folder.file("in.bmp");
    const std::string out = folder.file("out.bmp");
    const Bytes previous = bmpOf(testPicture(3, 3, 2), 8);
    Bytes sixteenBits = bmpOf(testPicture(3, 3, 2), 24);
    // Byte 28 is the low byte of the BMP header's bits per pixel: 14 bytes of file header, then 14
    // into the info header. The file was made with 24, and the rest of it is left as it was.
    sixteenBits[28] = 16;
    writeBytes(in, sixteenBits);
    writeBytes(out, previous);
    const ProgramRun run = bmphost({"convert", in, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(in + ": refused (errCannotRead): 16-bit BMP files are not supported"), std::string::npos) << run.err;
    EXPECT_EQ(readBytes(out), previous);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

// The counterpart to the failures: OUT takes the new picture, and no temporary file remains, for
// each of the three output formats.
TEST_P(SaveSafetyTest, ASaveThatSucceedsReplacesOutAndLeavesNothingElse) {
    for (const char* output : {"out.bmp", "out.png", "out.ppm"}) {
        SCOPED_TRACE(output);
        TempFolder folder;
        const std::string in = folder.file("in.bmp");
        const std::string out = folder.file(output);
        const Picture picture = testPicture(23, pictureRows, 12);
        writeBytes(in, bmpOf(picture, 8));
        // Longer than any of the results: 23 x 9 pixels at 3 bytes are 621 bytes plus a header. A
        // new picture written over the start of the old file would leave the size at 5000 and fail
        // the check below.
        writeBytes(out, Bytes(5000, 'x'));
        const ProgramRun run = bmphost({"convert", in, out});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_LT(readBytes(out).size(), 5000u);
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.bmp", output}));
    }
}

// The message must name OUT and give the system's own text for the error. The final check shows
// that the missing folder was not made on the way.
TEST_P(SaveSafetyTest, AnOutputFolderThatDoesNotExistIsNamedWithTheSystemsReason) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    writeBytes(in, inputFor("in.png"));
    for (const char* output : {"out.bmp", "out.png"}) {
        SCOPED_TRACE(output);
        const std::string out = folder.file(std::string("missing/") + output);
        const ProgramRun run = bmphost({"convert", in, out});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("bmphost: " + out + ": cannot create a file in its folder: No such file or directory"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"in.png"});
}

#if defined(_WIN32)

// The attribute is on the file, not its folder, so bmphost has to notice it and refuse, leaving
// the old bytes in place.
TEST_P(SaveSafetyTest, AReadOnlyFileIsRefusedAndLeftAlone) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    writeBytes(in, pngOf(testPicture(8, 5, 6)));
    for (const char* output : {"out.bmp", "out.ppm"}) {
        SCOPED_TRACE(output);
        const std::string out = folder.file(output);
        writeBytes(out, Bytes{'o', 'l', 'd'});
        SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_READONLY);
        const ProgramRun run = bmphost({"convert", in, out});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("bmphost: " + out + ": cannot replace it: Permission denied; it was left as it was"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(readBytes(out), (Bytes{'o', 'l', 'd'}));
        // Windows does not delete a file that has the read-only attribute, so it is taken off
        // before the folder is done with.
        SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.png", "out.bmp", "out.ppm"}));
}

#else

// The permission bits with setuid, setgid and sticky, without the file type. A failed stat gives
// 0, which equals none of the modes the tests expect.
unsigned modeOf(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<unsigned>(status.st_mode) & 07777 : 0;
}

// Sends a real signal from outside instead of having bmphost interrupt itself, so the moment has
// to be caught while the process runs.
TEST_P(SaveSafetyTest, ASignalDuringASaveLeavesOutAsItWas) {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        TempFolder folder;
        const std::string in = folder.file("in.bmp");
        const std::string out = folder.file("out.bmp");
        // 2.25 million pixels, so that the save lasts long enough for the signal to arrive during
        // it.
        writeBytes(in, bmpOf(testPicture(1500, 1500, 200), 8));
        writeBytes(out, Bytes{'o', 'l', 'd'});
        StartedProgram program({bmphostPath(), "convert", in, out, "--rle"}, std::string(), GetParam().environment);
        // Must stop the test on failure: the process id starts as -1, and kill() with -1 signals
        // every process the user may signal.
        ASSERT_TRUE(program.started());
        // The save's file is open from the end of the read to the rename: the save's phases.
        ASSERT_TRUE(saveBeganIn(folder, program.processId(), GetParam())) << "the save never began";
        // Sent only after the save has begun; during the read the message would name IN and say
        // that reading was cancelled.
        kill(static_cast<pid_t>(program.processId()), number);
        ProgramRun run;
        // `run` is filled in only when wait() returns true. On a timeout the test ends here, and
        // the destructor of `program` kills the process.
        ASSERT_TRUE(program.wait(60000, &run));
        // wait() gives this same number whether bmphost exits with it or dies of the signal; the
        // message checked next shows that bmphost handled the signal itself.
        EXPECT_EQ(run.status, 128 + number) << run.err;
        EXPECT_NE(run.err.find("bmphost: " + out + ": saving cancelled; nothing was written"), std::string::npos)
            << run.err;
        EXPECT_EQ(readBytes(out), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
    }
}

// Converts onto a link and expects the file at the end of the chain to be replaced, with the links
// themselves untouched. Renaming the new file onto the link's own name would turn the link into a
// plain file.
TEST_P(SaveSafetyTest, ASymbolicLinkKeepsPointingAtTheFileItReplaces) {
    for (const char* output : {"out.bmp", "out.png", "out.ppm"}) {
        SCOPED_TRACE(output);
        TempFolder folder;
        const std::string in = folder.file("in.bmp");
        writeBytes(in, bmpOf(testPicture(8, 5, 6), 8));
        std::filesystem::create_directory(folder.file("real"));
        const std::string target = folder.file(std::string("real/") + output);
        writeBytes(target, Bytes(3, 'x'));
        // Differs from the 0644 a new file gets under the common umask 022, so a lost mode shows.
        chmod(target.c_str(), 0640);
        // A relative link to a relative link.
        const std::string link = folder.file(std::string("link-") + output);
        const std::string outerLink = folder.file(std::string("outer-") + output);
        // A relative target is resolved from the folder the link is in. For out.bmp the chain is
        // outer-out.bmp, link-out.bmp, real/out.bmp.
        std::filesystem::create_symlink(std::string("real/") + output, link);
        std::filesystem::create_symlink(std::string("link-") + output, outerLink);
        const ProgramRun run = bmphost({"convert", in, outerLink});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(outerLink));
        EXPECT_EQ(std::filesystem::read_symlink(outerLink).string(), std::string("link-") + output);
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), std::string("real/") + output);
        EXPECT_GT(readBytes(target).size(), 3u);
        EXPECT_EQ(modeOf(target), 0640u);
        // No temporary file may be left beside the links either; "real" stands for the folder,
        // whose content is not listed.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.bmp", std::string("link-") + output,
                                                              std::string("outer-") + output, "real"}));

        // A link to a file not there yet: the file is made where it points.
        const std::string dangling = folder.file(std::string("new-") + output);
        std::filesystem::create_symlink(std::string("real/new-") + output, dangling);
        EXPECT_EQ(bmphost({"convert", in, dangling}).status, 0);
        EXPECT_TRUE(std::filesystem::is_symlink(dangling));
        EXPECT_TRUE(fileExists(folder.file(std::string("real/new-") + output)));
    }
}

// A save puts a new file in place of the old one, so mode, owner and group have to be carried over
// on purpose. A file that did not exist before gets the usual 0666 less the umask.
TEST_P(SaveSafetyTest, AReplacedFileKeepsItsModeOwnerAndGroupAndANewOneTakesTheUmask) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    writeBytes(in, pngOf(testPicture(8, 5, 6)));
    // 0444 comes last because each round rewrites the same files, which a user other than root
    // could no longer do once they are read-only.
    for (unsigned mode : {0600u, 0640u, 0755u, 0444u}) {
        for (const char* output : {"out.bmp", "out.pgm"}) {
            SCOPED_TRACE(std::string(output) + " " + std::to_string(mode));
            const std::string out = folder.file(output);
            writeBytes(out, Bytes(3, 'x'));
            // Set by chmod since, unlike the mode given at creation, it is not cut down by the
            // umask.
            chmod(out.c_str(), mode);
            const ProgramRun run = bmphost({"convert", in, out});
            // Root may write whatever the mode says; for another user a mode without the owner's
            // write bit, here 0444, must lead to a refusal.
            if (geteuid() != 0 && (mode & 0200) == 0) {
                EXPECT_EQ(run.status, 1);  // refused, as the test below shows for another user
                continue;
            }
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_GT(readBytes(out).size(), 3u);
            EXPECT_EQ(modeOf(out), mode);
        }
    }
    // The umask can be read only by setting it, so it is set to 0 and put back at once. bmphost
    // inherits it.
    const mode_t mask = umask(0);
    umask(mask);
    const std::string fresh = folder.file("fresh.bmp");
    ASSERT_EQ(bmphost({"convert", in, fresh}).status, 0);
    // With a umask of 022 this is 0644.
    EXPECT_EQ(modeOf(fresh), 0666u & ~static_cast<unsigned>(mask));

    // Giving a file to another user takes root, so this part is left out otherwise. Run as root,
    // bmphost would leave the new file owned by 0 if it did not hand the ownership on.
    if (geteuid() == 0) {
        const std::string given = folder.file("given.bmp");
        writeBytes(given, Bytes(3, 'x'));
        ASSERT_EQ(chown(given.c_str(), 65534, 65534), 0);
        ASSERT_EQ(bmphost({"convert", in, given}).status, 0);
        struct stat status;
        ASSERT_EQ(stat(given.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 65534u);
        EXPECT_EQ(status.st_gid, 65534u);
    }
}

// Replacing a file by a rename needs write permission on the folder, not on the file, and here the
// folder grants it. The refusal therefore has to come from bmphost looking at the file's own
// permissions.
TEST_P(SaveSafetyTest, AFileTheUserMayNotWriteIsRefusedAndLeftAlone) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run bmphost as another user (nobody) beside a file of root's";
    }
    TempFolder folder;
    // The folder is everyone's to write in; the file in it is root's, read-only.
    chmod(folder.file("").c_str(), 0777);
    const std::string in = folder.file("in.png");
    writeBytes(in, pngOf(testPicture(8, 5, 6)));
    // The other user must be able to read IN, or the conversion would fail there and never reach
    // OUT.
    chmod(in.c_str(), 0644);
    for (const char* output : {"out.bmp", "out.ppm"}) {
        SCOPED_TRACE(output);
        const std::string out = folder.file(output);
        writeBytes(out, Bytes{'o', 'l', 'd'});
        chmod(out.c_str(), 0444);
        // setpriv drops the user, the group and the supplementary groups, then becomes bmphost, so
        // the status and messages are bmphost's own. Run as root, bmphost would not be held back
        // by the mode 0444.
        const ProgramRun run = runProgram(
            {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", bmphostPath(), "convert", in, out},
            GetParam().environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("bmphost: " + out + ": cannot replace it: Permission denied; it was left as it was"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(readBytes(out), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(modeOf(out), 0444u);
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.png", "out.bmp", "out.ppm"}));
}

// The new picture arrives as a separate file that takes over the name OUT. The other name keeps
// the old bytes, which a save written into the existing file would have changed as well.
TEST_P(SaveSafetyTest, AHardLinkIsSplitFromTheFileReplaced) {
    TempFolder folder;
    const std::string in = folder.file("in.bmp");
    const std::string out = folder.file("out.bmp");
    const std::string other = folder.file("other-name.bmp");
    writeBytes(in, bmpOf(testPicture(8, 5, 6), 8));
    writeBytes(out, Bytes{'o', 'l', 'd'});
    std::filesystem::create_hard_link(out, other);
    ASSERT_EQ(bmphost({"convert", in, out}).status, 0);
    EXPECT_GT(readBytes(out).size(), 3u);
    EXPECT_EQ(readBytes(other), (Bytes{'o', 'l', 'd'}));
    // Down from 2 to 1: OUT no longer shares its file with the other name.
    EXPECT_EQ(std::filesystem::hard_link_count(out), 1u);
}

#endif

}  // namespace
