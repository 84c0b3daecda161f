// IN is opened once and read as a stream, whatever it is: a named FIFO, a process
// substitution, standard input. Each gives what the same file gives, info reads standard
// input too, and a signal ends bmphost while it waits for a FIFO's writer.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <chrono>
#include <fstream>
#include <thread>

#include <signal.h>
#include <sys/stat.h>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

// One conversion to feed through a stream: a label for failure traces, the whole input file in
// memory, and an output name whose extension picks the kind written.
struct Streamed {
    const char* name;
    Bytes input;
    const char* out;
};

std::vector<Streamed> streamedInputs() {
    const Picture picture = testPicture(30, 20, 9);
    return {
        {"BMP to PNG", bmpOf(picture, 8, 40, 1), "out.png"},
        {"BMP to BMP", bmpOf(picture, 24), "out.bmp"},
        {"PNG to BMP", pngOf(picture), "out.bmp"},
        {"PPM to PNG", pnmOf(picture, '6'), "out.png"},
        {"plain PGM to BMP", pnmOf(testPicture(30, 20, 9, true), '2'), "out.bmp"},
    };
}

// The same conversion from a file.
Bytes convertedFromFile(const TempFolder& folder, const Bytes& input, const std::string& out) {
    // The "file-" prefix keeps these two names apart from "fifo", "in" and the streamed run's
    // output, so both conversions can share a folder. The saved name still ends as `out` does, so
    // both runs pick the same output kind.
    const std::string in = folder.file("file-in");
    const std::string saved = folder.file("file-" + out);
    writeBytes(in, input);
    // A fatal ASSERT needs a function returning void, so a failed run is only recorded here and
    // the caller goes on to compare whatever could be read.
    EXPECT_EQ(runBmphost({"convert", "-q", in, saved}).status, 0);
    return readBytes(saved);
}

TEST(StreamedInputTest, ANamedFifoIsReadOnce) {
    for (const Streamed& item : streamedInputs()) {
        SCOPED_TRACE(item.name);
        TempFolder folder;
        const std::string fifo = folder.file("fifo");
        // The FIFO has to exist before the writer starts: an ofstream opened on a missing name
        // would create a regular file there.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The writer's open waits for bmphost's; a second open by bmphost would find no writer.
        std::thread writer([&] {
            // The stream closes when the lambda ends, and that close is the end of input for
            // bmphost's reading.
            std::ofstream out(fifo, std::ios::binary);
            out.write(reinterpret_cast<const char*>(item.input.data()), static_cast<std::streamsize>(item.input.size()));
        });
        const ProgramRun run = runBmphost({"convert", "-q", fifo, folder.file(item.out)});
        // Joined before the ASSERT, which returns from the test on failure: destroying a thread
        // that is still joinable ends the whole test program.
        writer.join();
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readBytes(folder.file(item.out)), convertedFromFile(folder, item.input, item.out));
    }
}

TEST(StreamedInputTest, AProcessSubstitutionAndStandardInputAreRead) {
    for (const Streamed& item : streamedInputs()) {
        SCOPED_TRACE(item.name);
        TempFolder folder;
        const std::string in = folder.file("in");
        writeBytes(in, item.input);
        const Bytes expected = convertedFromFile(folder, item.input, item.out);
        // bash -c takes the first argument after the script as $0 and the next ones as $1 and $2.
        // The paths thus reach the script as quoted values and are not pasted into its text. bash
        // is named outright because <( ) is not part of plain sh.
        const ProgramRun substituted = runProgram(
            {"/bin/bash", "-c", "\"$0\" convert -q <(cat \"$1\") \"$2\"", bmphostPath(), in, folder.file(item.out)});
        ASSERT_EQ(substituted.status, 0) << substituted.err;
        EXPECT_EQ(readBytes(folder.file(item.out)), expected);
        // A pipeline's status is that of its last command, so `piped.status` is bmphost's and not
        // cat's. This run saves over the previous output, which is why that one is compared first.
        const ProgramRun piped = runProgram(
            {"/bin/bash", "-c", "cat \"$1\" | \"$0\" convert -q - \"$2\"", bmphostPath(), in, folder.file(item.out)});
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_EQ(readBytes(folder.file(item.out)), expected);
    }
}

TEST(StreamedInputTest, InfoReadsStandardInputAndFifos) {
    TempFolder folder;
    const std::string in = folder.file("in.bmp");
    writeBytes(in, bmpOf(testPicture(16, 5, 9), 4, 40, 2));
    const ProgramRun direct = runBmphost({"info", in});
    ASSERT_EQ(direct.status, 0) << direct.err;
    // The first line names the input, which differs between the runs. Cutting at the first newline
    // and keeping it leaves text that needs only "-" in front to be the output expected for
    // standard input.
    const std::string fields = direct.out.substr(direct.out.find('\n'));
    const ProgramRun piped =
        runProgram({"/bin/bash", "-c", "cat \"$1\" | \"$0\" info -", bmphostPath(), in});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "-" + fields);
    const ProgramRun substituted =
        runProgram({"/bin/bash", "-c", "\"$0\" info --json <(cat \"$1\")", bmphostPath(), in});
    EXPECT_EQ(substituted.status, 0) << substituted.err;
    // The substitution's path is chosen by bash, so a field is looked for instead of comparing the
    // whole text. RLE4 follows from the file made above: 4 bits, compression 2.
    EXPECT_NE(substituted.out.find("\"compression\": \"RLE4\""), std::string::npos) << substituted.out;

    // A refused stream is told from its own bytes.
    Bytes sixteenBits = bmpOf(testPicture(3, 3, 2), 24);
    // With a 40-byte info header the bit count is at offset 28: 14 bytes of file header, then 14
    // into the info header. Changing its low byte from 24 to 16 is enough, as the high byte is 0
    // for both.
    sixteenBits[28] = 16;
    writeBytes(in, sixteenBits);
    const ProgramRun refused = runProgram({"/bin/bash", "-c", "cat \"$1\" | \"$0\" info -", bmphostPath(), in});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("bmphost: -: refused (errCannotRead): 16-bit BMP files are not supported"),
              std::string::npos)
        << refused.err;
}

TEST(StreamedInputTest, ASignalEndsTheWaitForAFifosWriter) {
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        TempFolder folder;
        const std::string fifo = folder.file("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        StartedProgram program({bmphostPath(), "convert", fifo, folder.file("out.png")});
        ASSERT_TRUE(program.started());
        // Gives the program time to start and block on opening the FIFO. Nothing here opens the
        // writing end, so only the signal can end that wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(static_cast<pid_t>(program.processId()), number);
        ProgramRun run;
        ASSERT_TRUE(program.wait(10000, &run)) << "bmphost did not hear the signal";
        // The shell's convention for an end by signal: 143 for SIGTERM (15) and 130 for SIGINT
        // (2).
        EXPECT_EQ(run.status, 128 + number);
        EXPECT_NE(run.err.find("bmphost: " + fifo + ": reading cancelled"), std::string::npos) << run.err;
        // The cancelled run must leave neither an output nor a temporary file beside the FIFO.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"fifo"});
    }
}

}  // namespace

#endif
