/*
 * Runs child processes and keeps an entry for each one still to be waited for, which ties its end
 * to the caller's number. start adds an entry, and waitAny removes the one it reports. After an
 * interrupt waitAny gives up with the entries still in place, so that interruptAll can signal
 * those children and the destructor can wait for them.
 */
#include "process/ChildProcesses.h"

#include <cstring>

#include "process/Interrupt.h"
#include "TestHost.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

#if defined(_WIN32)
// How long a wait lasts before bmphost looks for an interrupt again.
const DWORD pollMilliseconds = 20;
#endif

#if defined(_WIN32)
// The argument as the C runtime's parser reads it back: quoted when it holds blanks or
// quotes, a quote escaped by a backslash, and backslashes doubled where a quote follows them.
void appendArgument(const std::string& arg, std::string* line) {
    if (!line->empty()) {
        *line += ' ';
    }
    // An empty argument needs quotes as well, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        *line += arg;
        return;
    }
    *line += '"';
    // Each turn takes a run of backslashes and the character after it, since that character
    // decides how the run is written.
    for (size_t at = 0;; ++at) {
        size_t run = 0;
        while (at < arg.size() && arg[at] == '\\') {
            ++run;
            ++at;
        }
        if (at == arg.size()) {
            // The closing quote follows this run, so it is doubled; a folder ending in one
            // backslash ends in two, and the quote still closes the argument.
            line->append(run * 2, '\\');
            break;
        }
        // One backslash before a quote becomes three: two for itself and one to escape the quote.
        // Before any other character the run stays as it is.
        line->append(arg[at] == '"' ? run * 2 + 1 : run, '\\');
        *line += arg[at];
    }
    *line += '"';
}
#endif

}  // namespace

std::string bmphostProgram() {
#if defined(_WIN32)
    return executableFolder() + "bmphost.exe";
#else
    return executableFolder() + "bmphost";
#endif
}

ChildProcesses::~ChildProcesses() {
    for (const Child& child : children_) {
#if defined(_WIN32)
        // Waits without a limit: a child that does not end holds up the destructor.
        WaitForSingleObject(child.process, INFINITE);
        CloseHandle(child.process);
#else
        // Collects the child's status so that it does not remain a zombie; the status itself is
        // dropped.
        waitpid(child.pid, nullptr, 0);
#endif
    }
}

bool ChildProcesses::start(const std::vector<std::string>& args, int number, std::string* problem) {
#if defined(_WIN32)
    std::string line;
    for (const std::string& arg : args) {
        appendArgument(arg, &line);
    }
    // CreateProcess takes a writable, null-terminated line, so the string is copied into a buffer.
    std::vector<char> writable(line.begin(), line.end());
    writable.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(args[0].c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        *problem = "cannot start " + args[0] + " (Windows error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // Only the process handle is needed for waiting; it stays open until waitAny or the destructor
    // closes it.
    CloseHandle(process.hThread);
    children_.push_back(Child{number, process.hProcess});
#else
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        // The pointers refer to the caller's strings, which outlive the call; posix_spawn does not
        // write to them.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error number is the return value, not errno. The path is used as given, with no search
    // in PATH.
    const int error = posix_spawn(&pid, args[0].c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        *problem = "cannot start " + args[0] + ": " + std::strerror(error);
        return false;
    }
    children_.push_back(Child{number, static_cast<int>(pid)});
#endif
    return true;
}

bool ChildProcesses::waitAny(int* number, int* status) {
    // The interrupt is looked at before each wait, so once it is seen no further child is
    // reported.
    while (!children_.empty() && !interruptRequested()) {
#if defined(_WIN32)
        std::vector<HANDLE> handles;
        for (const Child& child : children_) {
            handles.push_back(child.process);
        }
        // When the time runs out, neither test below holds and the loop looks for an interrupt
        // again. One call takes at most 64 handles.
        const DWORD ended = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                                   pollMilliseconds);
        if (ended == WAIT_FAILED) {
            return false;  // the handles cannot be waited on: the destructor waits for each
        }
        if (ended >= WAIT_OBJECT_0 && ended < WAIT_OBJECT_0 + handles.size()) {
            const size_t index = ended - WAIT_OBJECT_0;
            // If the exit code cannot be read, the child counts as failed.
            DWORD code = 1;
            GetExitCodeProcess(children_[index].process, &code);
            CloseHandle(children_[index].process);
            *number = children_[index].number;
            *status = static_cast<int>(code);
            children_.erase(children_.begin() + static_cast<long>(index));
            return true;
        }
#else
        // A signal ends the wait early (its handler restarts nothing), and the loop looks again.
        int ended = 0;
        // Takes any child of the process; one without an entry here matches nothing below and the
        // wait goes on.
        const pid_t pid = waitpid(-1, &ended, 0);
        if (pid < 0 && errno != EINTR) {
            children_.clear();  // none left to wait for
            return false;
        }
        // Skipped when a signal ended the wait, as pid is then -1. A child killed by signal 9 is
        // reported as 137.
        for (size_t index = 0; pid > 0 && index < children_.size(); ++index) {
            if (children_[index].pid == pid) {
                *number = children_[index].number;
                *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : 128 + WTERMSIG(ended);
                children_.erase(children_.begin() + static_cast<long>(index));
                return true;
            }
        }
#endif
    }
    return false;
}

void ChildProcesses::interruptAll(int signal) {
#if defined(_WIN32)
    (void)signal;
#else
    // Children already reported have no entry, so a process number the system may have reused is
    // not signalled.
    for (const Child& child : children_) {
        kill(child.pid, signal);
    }
#endif
}
