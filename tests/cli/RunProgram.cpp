/*
 * Starts a program with its standard output and error sent to two temporary files, waits for it,
 * and turns those files and the exit status into a ProgramRun. StartedProgram does the work with
 * CreateProcess on Windows and posix_spawn elsewhere. Its constructor sets the extra environment
 * just for the time of the spawn, wait() polls or blocks and reads the files once the process has
 * ended, and the destructor kills a process still running. The run functions build on it:
 * runProgram waits with a fixed limit, and the bmphost ones put the program's path before the
 * arguments.
 */
#include "RunProgram.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "TempFile.h"
#include "TestHost.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

// What the program printed; on Windows its text-mode lines end in CR LF, read here as LF.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), (std::istreambuf_iterator<char>()));
#if defined(_WIN32)
    std::string lines;
    // A CR is dropped only right before an LF, so "a\r\nb\r" becomes "a\nb\r" and a lone CR stays
    // visible to the test.
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines += text[i];
        }
    }
    text = lines;
#endif
    return text;
}

// The test's environment with the pairs set, for the child only.
class ScopedEnvironment {
public:
    // The variables are set in this process because the child takes a copy of its environment when
    // it is spawned. The pairs are set in order, so the later of two with one name wins.
    explicit ScopedEnvironment(const Environment& environment) : environment_(environment) {
        for (const auto& pair : environment_) {
            setVariable(pair.first, pair.second.c_str());
        }
    }
    ~ScopedEnvironment() {
        for (const auto& pair : environment_) {
            setVariable(pair.first, nullptr);
        }
    }

private:
    static void setVariable(const std::string& name, const char* value) {
#if defined(_WIN32)
        SetEnvironmentVariableA(name.c_str(), value);
#else
        if (value != nullptr) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
#endif
    }
    // A copy, so the destructor still has the names to remove.
    Environment environment_;
};

#if defined(_WIN32)

// One argument as the C runtime splits a command line again: quotes around, backslashes
// doubled before a quote.
std::string quoted(const std::string& arg) {
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        return arg;
    }
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows what they mean: before a quote,
        // one becomes three (one doubled, plus one for the quote), and before another character
        // they are written as they came.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes are doubled so that the last does not escape the closing quote.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

HANDLE inheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

#endif

}  // namespace

struct StartedProgram::State {
    TempFile out{".out"};
    TempFile err{".err"};
#if defined(_WIN32)
    PROCESS_INFORMATION process = {};
#else
    pid_t pid = -1;
#endif
    // True from a successful start until wait() has seen the end; the destructor kills only while
    // it is set.
    bool running = false;
};

StartedProgram::StartedProgram(const std::vector<std::string>& args, const std::string& input,
                               const Environment& environment)
    : state_(new State) {
    // Lives to the end of the constructor, so it covers the spawn on either platform.
    ScopedEnvironment scoped(environment);
#if defined(_WIN32)
    std::string commandLine;
    for (const std::string& arg : args) {
        commandLine += (commandLine.empty() ? "" : " ") + quoted(arg);
    }
    HANDLE out = inheritableFile(state_->out.path());
    HANDLE err = inheritableFile(state_->err.path());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE in = input.empty() ? GetStdHandle(STD_INPUT_HANDLE)
                              : CreateFileA(input.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    // CreateProcessA takes a writable buffer ending in a null, hence the copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    state_->running = CreateProcessA(args[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                     &startup, &state_->process) != 0;
    CloseHandle(out);
    CloseHandle(err);
    // Without an input file, `in` is this process's own standard input and must stay open.
    if (!input.empty()) {
        CloseHandle(in);
    }
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, state_->out.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, state_->err.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!input.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // The path is used as given, without a search of PATH. Zero means success; otherwise an error
    // number is returned and nothing is left to wait for.
    state_->running = posix_spawn(&state_->pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
#endif
}

StartedProgram::~StartedProgram() {
    if (state_->running) {
#if defined(_WIN32)
        TerminateProcess(state_->process.hProcess, 1);
        WaitForSingleObject(state_->process.hProcess, INFINITE);
#else
        kill(state_->pid, SIGKILL);
        // Reaps the killed child, so that it does not stay as a zombie and has ended before its
        // output files go.
        waitpid(state_->pid, nullptr, 0);
#endif
    }
#if defined(_WIN32)
    if (state_->process.hProcess != nullptr) {
        CloseHandle(state_->process.hProcess);
        CloseHandle(state_->process.hThread);
    }
#endif
    delete state_;
}

bool StartedProgram::started() const {
    // Turns false again once wait() has seen the end, so ask it before waiting.
    return state_->running;
}

unsigned long StartedProgram::processId() const {
#if defined(_WIN32)
    return state_->process.dwProcessId;
#else
    return static_cast<unsigned long>(state_->pid);
#endif
}

bool StartedProgram::wait(int milliseconds, ProgramRun* run) {
    if (!state_->running) {
        return true;  // nothing runs: the status stays -1
    }
#if defined(_WIN32)
    if (WaitForSingleObject(state_->process.hProcess, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) {
        return false;
    }
    DWORD code = 0;
    GetExitCodeProcess(state_->process.hProcess, &code);
    run->status = static_cast<int>(code);
#else
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int status = 0;
    pid_t ended = 0;
    // WNOHANG gives 0 while the child runs. Polling comes before the deadline test, so even a wait
    // of 0 ms notices a program that has already ended.
    while ((ended = waitpid(state_->pid, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A program killed by SIGKILL (9) gives 137, as a shell reports it.
    run->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    // The child is reaped, and its process id may be given to another process; clearing this keeps
    // the destructor from signalling that one.
    state_->running = false;
    run->out = readText(state_->out.path());
    std::ifstream raw(state_->out.path(), std::ios::binary);
    run->outBytes.assign(std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>());
    run->err = readText(state_->err.path());
    return true;
}

ProgramRun runProgram(const std::vector<std::string>& args, const Environment& environment, const std::string& input) {
    StartedProgram program(args, input, environment);
    ProgramRun run;
    const int longestRun = 120000;
    // If the two minutes run out, or the program never started, `run` keeps its status of -1 and
    // empty texts, and a program still running is killed as `program` goes out of scope.
    program.wait(longestRun, &run);
    return run;
}

std::string bmphostPath() {
#if defined(_WIN32)
    return executableFolder() + "bmphost.exe";
#else
    return executableFolder() + "bmphost";
#endif
}

ProgramRun runBmphost(const std::vector<std::string>& args, const Environment& environment) {
    std::vector<std::string> all = {bmphostPath()};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(all, environment);
}

ProgramRun runBmphostOn(const std::string& input, const std::vector<std::string>& args) {
    std::vector<std::string> all = {bmphostPath()};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram(all, Environment(), input);
}
