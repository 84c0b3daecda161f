// Copies of bmphost run as child processes, each known by a number the caller gives, and
// waited for whichever ends first: natively by posix_spawn, on Windows by CreateProcess.
#pragma once

#include <string>
#include <vector>

class ChildProcesses {
public:
    ChildProcesses() = default;
    ~ChildProcesses();  // waits for any still running
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;

    // The program at args[0] with the arguments; false with the system's reason.
    bool start(const std::vector<std::string>& args, int number, std::string* problem);
    // Waits until one ends, or for an interrupt: its number and exit status (natively 128 + N
    // for one ended by signal N). False, waiting no more, once bmphost is interrupted or when
    // none runs.
    bool waitAny(int* number, int* status);
    // Passes bmphost's interrupt on: natively its signal to each child (Ctrl-C from a terminal
    // reaches them anyway, a SIGTERM to bmphost alone does not); on Windows Ctrl-C reaches
    // every process of the console, and nothing else interrupts.
    void interruptAll(int signal);
    size_t running() const { return children_.size(); }

private:
    struct Child {
        int number;
#if defined(_WIN32)
        void* process;
#else
        int pid;
#endif
    };
    std::vector<Child> children_;
};

// bmphost's own program file, which the children run.
std::string bmphostProgram();
