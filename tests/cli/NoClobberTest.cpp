// -n/--no-clobber: an existing OUT is left alone, in a single conversion and in a batch, which
// reports each file it skipped and counts them.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "CliFiles.h"
#include "RunProgram.h"

#if !defined(_WIN32)
#include <unistd.h>

#include "process/RenameWithoutReplacing.h"
#endif

namespace {

// Three kinds of output are tried with both spellings of the option, then a free name and a
// folder. Together they show that the option holds back a write only where a file is in the way.
TEST(NoClobberTest, AnExistingOutIsLeftAloneAndANewOneWritten) {
    TempFolder folder;
    const Picture picture = testPicture(6, 4, 5);
    const std::string in = folder.file("in.png");
    writeBytes(in, pngOf(picture));
    // Three bytes that are no picture: had bmphost written anything to OUT, the comparison with
    // them would fail.
    const Bytes old = {'o', 'l', 'd'};
    for (const char* out : {"out.bmp", "out.png", "out.ppm"}) {
        SCOPED_TRACE(out);
        writeBytes(folder.file(out), old);
        for (const char* option : {"-n", "--no-clobber"}) {
            const ProgramRun run = runBmphost({"convert", option, in, folder.file(out)});
            // A skipped file counts as success, so a script can repeat the same command without
            // meeting an error.
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, in + ": skipped, " + folder.file(out) + " exists (--no-clobber)\n");
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(readBytes(folder.file(out)), old);
        }
        // -nq joins two short options in one argument; quiet takes away the line about the skipped
        // file as well.
        EXPECT_EQ(runBmphost({"convert", "-nq", in, folder.file(out)}).out, "");
    }
    const ProgramRun fresh = runBmphost({"convert", "-n", in, folder.file("new.bmp")});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_EQ(decodeBmpFile(folder.file("new.bmp")).pixels, picture.pixels);
    // The full listing also shows that neither the skipped conversions nor the fresh one left a
    // temporary file.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.png", "new.bmp", "out.bmp", "out.png", "out.ppm"}));
    // A folder is no OUT to leave alone: it stays an error.
    std::filesystem::create_directory(folder.file("folder.bmp"));
    const ProgramRun intoFolder = runBmphost({"convert", "-n", in, folder.file("folder.bmp")});
    EXPECT_EQ(intoFolder.status, 1);
    EXPECT_NE(intoFolder.err.find("is a directory"), std::string::npos) << intoFolder.err;
}

#if !defined(_WIN32)
TEST(NoClobberTest, ASymbolicLinkEvenToNothingIsLeftAlone) {
    TempFolder folder;
    writeBytes(folder.file("in.png"), pngOf(testPicture(3, 3, 2)));
    // The link points to a name that does not exist. A check that follows links would find nothing
    // there and take OUT for free.
    ASSERT_EQ(symlink(folder.file("nothing.bmp").c_str(), folder.file("link.bmp").c_str()), 0);
    const ProgramRun run = runBmphost({"convert", "-n", folder.file("in.png"), folder.file("link.bmp")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The link's target would appear here if the conversion had written through the link.
    EXPECT_FALSE(fileExists(folder.file("nothing.bmp")));
}

// The save's last step: a file that came to OUT while bmphost converted stays.
TEST(NoClobberTest, TheRenameNeverReplacesAFile) {
    TempFolder folder;
    writeBytes(folder.file("new"), Bytes{'n'});
    writeBytes(folder.file("there"), Bytes{'t'});
    // Called directly, since a file arriving in the middle of a conversion would be hard to time.
    // The refused rename must leave its source in place, because the second rename below moves
    // that same file.
    EXPECT_FALSE(renameWithoutReplacing(folder.file("new"), folder.file("there")));
    // errno has to be read before another call that may set it, so this check comes straight after
    // the rename.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readBytes(folder.file("there")), Bytes{'t'});
    EXPECT_TRUE(renameWithoutReplacing(folder.file("new"), folder.file("free")));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"free", "there"}));
}
#endif

// Two of the three outputs exist beforehand and the middle one does not, so the batch must skip,
// convert and skip again in one run.
TEST(NoClobberTest, ABatchReportsAndCountsEachFileSkipped) {
    TempFolder folder;
    TempFolder target;
    const Picture a = testPicture(5, 3, 4);
    const Picture b = testPicture(4, 6, 7);
    writeBytes(folder.file("a.png"), pngOf(a));
    writeBytes(folder.file("b.png"), pngOf(b));
    writeBytes(folder.file("c.png"), pngOf(b));
    const Bytes old = {'o', 'l', 'd'};
    writeBytes(target.file("a.bmp"), old);
    writeBytes(target.file("c.bmp"), old);
    const ProgramRun run = runBmphost({"convert", "--no-clobber", folder.file("a.png"), folder.file("b.png"),
                                       folder.file("c.png"), target.file(""), "--to", "bmp", "-j2"});
    // Skipped files do not raise the exit status of a batch either.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(folder.file("a.png") + ": skipped, " + target.file("a.bmp") + " exists (--no-clobber)\n"),
              std::string::npos) << run.out;
    EXPECT_NE(run.out.find(folder.file("c.png") + ": skipped, " + target.file("c.bmp") + " exists (--no-clobber)\n"),
              std::string::npos) << run.out;
    EXPECT_NE(run.out.find(folder.file("b.png") + " -> " + target.file("b.bmp") + "\n"), std::string::npos) << run.out;
    // The leading line break ties the count to the start of its line, so that "11 converted" could
    // not pass for "1 converted".
    EXPECT_NE(run.out.find("\n1 converted, 2 skipped, 0 failed, 2 at a time\n"), std::string::npos) << run.out;
    EXPECT_EQ(readBytes(target.file("a.bmp")), old);
    EXPECT_EQ(readBytes(target.file("c.bmp")), old);
    EXPECT_EQ(decodeBmpFile(target.file("b.bmp")).pixels, b.pixels);
    EXPECT_EQ(target.entries(), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
}

}  // namespace
