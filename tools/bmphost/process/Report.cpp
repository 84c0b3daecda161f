/*
 * Prints a command's messages, dropping those for standard output once the shared flag is set, and
 * settles the exit status by closing standard output, so endStandardOutput has to come after the
 * last report.
 */
#include "process/Report.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "process/ExitStatus.h"
#include "process/Interrupt.h"

namespace {

bool hidden = false;

}  // namespace

void fileError(const std::string& file, const std::string& problem) {
    std::fprintf(stderr, "bmphost: %s: %s\n", file.c_str(), problem.c_str());
}

void hideReport() {
    hidden = true;
}

bool reportHidden() {
    return hidden;
}

void report(const char* format, ...) {
    if (hidden) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
}

int endStandardOutput(int status) {
    bool written = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    // Saved at once, because the fclose below may overwrite errno; the reason from fclose counts
    // only when everything before it succeeded.
    int reason = errno;
    if (std::fclose(stdout) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (interruptRequested()) {
        return interruptedStatus();
    }
    if (!written) {
        fileError("standard output", std::string("not written: ") + std::strerror(reason));
        return status == exitSuccess ? int(exitFailed) : status;
    }
    return status;
}
