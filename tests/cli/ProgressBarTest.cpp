// The progress bar: drawn on standard error when it is a terminal, fed by the module's
// updateProgress, and cleared again, so that a terminal shows it and a pipe gets none of it.
// Natively only: the test gives bmphost a pseudo-terminal.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "CliFiles.h"
#include "RunProgram.h"

extern char** environ;

namespace {

// Runs bmphost with standard error on a new pseudo-terminal of `columns` (0: of unknown
// width); returns what it drew there.
std::string terminalOutput(const std::vector<std::string>& args, int* status, unsigned short columns = 0) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return std::string();
    }
    const winsize size = {24, columns, 0, 0};
    ioctl(master, TIOCSWINSZ, &size);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, terminal, STDERR_FILENO);
    std::vector<std::string> all = {bmphostPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(terminal);
    std::string drawn;
    // Read while it runs: a terminal holds only a few kilobytes before the writer waits.
    while (spawned) {
        pollfd ready = {master, POLLIN, 0};
        if (poll(&ready, 1, 100) > 0) {
            char bytes[4096];
            const ssize_t got = read(master, bytes, sizeof bytes);
            if (got <= 0) {
                break;  // every copy of the terminal is closed: the program has ended
            }
            drawn.append(bytes, static_cast<size_t>(got));
        }
    }
    close(master);
    int waited = 0;
    if (spawned) {
        waitpid(pid, &waited, 0);
    }
    *status = WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    return drawn;
}

TEST(ProgressBarTest, ATerminalSeesTheBarOfEachFamilyAndTheLineIsClearedAfter) {
    TempFolder folder;
    const std::string in = folder.file("in.bmp");
    const std::string out = folder.file("out.bmp");
    writeBytes(in, bmpOf(testPicture(40, 300, 12), 8));
    int status = -1;
    const std::string drawn = terminalOutput({"convert", in, out, "--rle"}, &status);
    EXPECT_EQ(status, 0);
    for (const char* family : {"\rreading in.bmp [", "\restimating out.bmp [", "\rwriting out.bmp ["}) {
        const size_t at = drawn.find(family);
        ASSERT_NE(at, std::string::npos) << family << " in " << drawn;
        EXPECT_NE(drawn.find("] 100%", at), std::string::npos) << family;
    }
    EXPECT_NE(drawn.find("#######"), std::string::npos);
    // The last thing drawn clears the line: blanks between two carriage returns.
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn.back(), '\r');
    EXPECT_EQ(drawn.find_last_not_of(' ', drawn.size() - 2), drawn.rfind('\r', drawn.size() - 2));

    // PNG read and written row by row shows its bars too: a PNG's rows passed straight on to
    // another under the reading's bar, a BMP's bands kept for a PNG under the writing's.
    const std::string png = folder.file("in.png");
    writeBytes(png, pngOf(testPicture(40, 300, 12)));
    const struct {
        std::string in;
        const char* family;
    } conversions[] = {{png, "\rreading in.png ["}, {in, "\rwriting out.png ["}};
    for (const auto& conversion : conversions) {
        const std::string pngDrawn = terminalOutput({"convert", conversion.in, folder.file("out.png")}, &status);
        EXPECT_EQ(status, 0);
        const size_t at = pngDrawn.find(conversion.family);
        ASSERT_NE(at, std::string::npos) << conversion.family << " in " << pngDrawn;
        EXPECT_NE(pngDrawn.find("] 100%", at), std::string::npos) << conversion.family;
    }

    // The same run into a file draws nothing.
    const ProgramRun piped = runBmphost({"convert", in, out, "--rle"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
}

TEST(ProgressBarTest, TheBarStaysWithinANarrowTerminal) {
    TempFolder folder;
    const std::string in = folder.file("a-picture-with-a-long-name.bmp");
    writeBytes(in, bmpOf(testPicture(40, 300, 12), 8));
    for (unsigned short columns : {40, 24, 12}) {
        SCOPED_TRACE(columns);
        int status = -1;
        const std::string drawn = terminalOutput({"convert", in, folder.file("out.bmp"), "--rle"}, &status, columns);
        EXPECT_EQ(status, 0);
        EXPECT_NE(drawn.find("100%"), std::string::npos) << drawn;
        // Every line drawn, from one carriage return to the next, ends before the last column.
        size_t start = 0;
        while (start < drawn.size()) {
            size_t next = drawn.find('\r', start + 1);
            if (next == std::string::npos) {
                next = drawn.size();
            }
            const std::string line = drawn.substr(start, next - start);
            EXPECT_LT(line.size() - (line[0] == '\r' ? 1 : 0), columns) << line;
            start = next;
        }
    }
}

}  // namespace

#endif
