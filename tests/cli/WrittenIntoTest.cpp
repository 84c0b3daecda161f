// OUT that exists and is not a regular file (a device, a FIFO, a socket, a process
// substitution's /dev/fd path) is written into as it is, never replaced by a file of its name:
// its reader gets the same bytes as a file saved by the same conversion.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

// Reads to the end of the stream without skipping white space, as formatted reading would. On a
// FIFO the open waits for a writer and the read ends when the last writer closes.
Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a save to a regular file of the same kind writes.
Bytes savedAsFile(const TempFolder& folder, const std::string& in, const std::string& name) {
    const std::string file = folder.file(name);
    EXPECT_EQ(runBmphost({"convert", "-q", in, file}).status, 0);
    const Bytes bytes = readBytes(file);
    // Removed again so that the callers' checks of the folder's entries see only what the run
    // under test left.
    std::filesystem::remove(file);
    return bytes;
}

// lstat does not follow links, so a symbolic link put in the path's place would show as a link. A
// missing path gives 0, which equals none of the types compared with.
mode_t typeOf(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

TEST(WrittenIntoTest, AFifoIsWrittenIntoAndStaysAFifo) {
    for (const char* kind : {"bmp", "png", "ppm"}) {
        SCOPED_TRACE(kind);
        TempFolder folder;
        const std::string in = folder.file("in.bmp");
        writeBytes(in, bmpOf(testPicture(40, 30, 12), 8));
        const std::string fifo = folder.file("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        Bytes read;
        // The reader needs its own thread, because opening a FIFO for writing waits until someone
        // opens it for reading. `read` is filled there and may be looked at only after the join.
        std::thread reader([&] { read = readAll(fifo); });
        // The name "fifo" has no extension to tell the kind from, so it is given as a prefix, as
        // in "png:" before the path.
        const ProgramRun run = runBmphost({"convert", "-q", in, std::string(kind) + ":" + fifo});
        reader.join();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read, savedAsFile(folder, in, std::string("same.") + kind));
        // Saving to a temporary file and renaming it over OUT would leave a regular file here.
        EXPECT_EQ(typeOf(fifo), static_cast<mode_t>(S_IFIFO));
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"fifo", "in.bmp"}));
    }
}

TEST(WrittenIntoTest, AProcessSubstitutionGetsThePicture) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    writeBytes(in, pngOf(testPicture(40, 30, 12)));
    // Filled by the cat inside the substitution and not by bmphost. The script keeps bmphost's
    // status in a variable because the wait for that cat replaces $?.
    const std::string got = folder.file("got");
    // bash waits for the substitution's reader before it exits.
    const ProgramRun run = runProgram(
        {"/bin/bash", "-c", "\"$0\" convert -q \"$1\" bmp:>(cat > \"$2\"); status=$?; wait $!; exit $status",
         bmphostPath(), in, got});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(got), savedAsFile(folder, in, "same.bmp"));
}

TEST(WrittenIntoTest, ADeviceIsWrittenIntoAndStaysADevice) {
    // Making character devices is a privileged call, so an ordinary user's run is skipped and not
    // failed.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to make device nodes";
    }
    TempFolder folder;
    const std::string in = folder.file("in.png");
    writeBytes(in, pngOf(testPicture(40, 30, 12)));
    const std::string null = folder.file("mynull");
    const std::string full = folder.file("myfull");
    // The system's null and full devices: 1,3 takes everything, 1,7 takes nothing.
    ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    for (const char* kind : {"bmp", "png", "pgm"}) {
        SCOPED_TRACE(kind);
        // Run without -q, since the printed report is checked as well.
        ProgramRun run = runBmphost({"convert", in, std::string(kind) + ":" + null});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("  file       "), std::string::npos) << run.out;
        EXPECT_EQ(typeOf(null), static_cast<mode_t>(S_IFCHR));

        run = runBmphost({"convert", in, std::string(kind) + ":" + full});
        EXPECT_EQ(run.status, 1);
        // The full device can be opened, but each write to it fails for lack of space. The error
        // therefore appears only once data is written, and must still reach the message and the
        // status.
        EXPECT_NE(run.err.find("bmphost: " + full + ": cannot write it: No space left on device"), std::string::npos)
            << run.err;
        EXPECT_EQ(typeOf(full), static_cast<mode_t>(S_IFCHR));
    }
    // Neither the successful nor the failed runs may leave a temporary file beside the devices.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.png", "myfull", "mynull"}));
}

TEST(WrittenIntoTest, ASocketIsRefusedAndLeftAlone) {
    TempFolder folder;
    const std::string in = folder.file("in.png");
    writeBytes(in, pngOf(testPicture(8, 5, 6)));
    const std::string path = folder.file("socket");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. Requiring the path to be strictly shorter leaves room for
    // the ending zero, which copy() does not write but the zeroed struct already holds.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // bind alone creates the socket's entry in the folder. No listen is needed, as open() refuses
    // a socket's path in any case.
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const ProgramRun run = runBmphost({"convert", in, "bmp:" + path});
    // Closing the descriptor does not remove the path, so its type can still be checked below.
    close(listener);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("bmphost: " + path + ": cannot open it for writing: No such device or address"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(typeOf(path), static_cast<mode_t>(S_IFSOCK));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in.png", "socket"}));
}

}  // namespace

#endif
