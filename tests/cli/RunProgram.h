// Runs a program as a process, the way a shell does, and gives back what it printed and its
// exit status. Standard output and standard error go to files, so nothing the program prints
// can block it.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ProgramRun {
    int status = -1;  // exit status; natively 128 + N for a program ended by signal N
    std::string out;
    std::string err;
    std::string outBytes;  // standard output as written, line ends untouched
};

typedef std::vector<std::pair<std::string, std::string>> Environment;

// The program's arguments, first its path; `environment` is added to the test's own. With
// `input`, standard input reads that file.
ProgramRun runProgram(const std::vector<std::string>& args, const Environment& environment = Environment(),
                      const std::string& input = std::string());

// A program started and left running, for tests that act on it while it runs; `environment`
// as for runProgram.
class StartedProgram {
public:
    explicit StartedProgram(const std::vector<std::string>& args, const std::string& input = std::string(),
                            const Environment& environment = Environment());
    ~StartedProgram();  // ends it if it still runs
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool started() const;
    unsigned long processId() const;
    // Waits for the end; false if the program still runs after the time.
    bool wait(int milliseconds, ProgramRun* run);

private:
    struct State;
    State* state_;
};

// bmphost beside the running test program.
std::string bmphostPath();

// bmphost with these arguments.
ProgramRun runBmphost(const std::vector<std::string>& args, const Environment& environment = Environment());
// bmphost reading the file `input` on standard input.
ProgramRun runBmphostOn(const std::string& input, const std::vector<std::string>& args);
