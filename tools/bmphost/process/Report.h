// What convert tells about each file on standard output: shown unless the run prints nothing
// but errors (--quiet, or the picture itself going to standard output).
#pragma once

#include <cstdio>

#if defined(__MINGW32__)
#define REPORT_FORMAT __MINGW_PRINTF_FORMAT
#else
#define REPORT_FORMAT printf
#endif

#include <string>

// Prints "bmphost: FILE: problem" on standard error, whether the report is shown or not.
void fileError(const std::string& file, const std::string& problem);

void hideReport();
bool reportHidden();
// printf to standard output while the report is shown.
void report(const char* format, ...) __attribute__((format(REPORT_FORMAT, 1, 2)));

// Standard output flushed and closed at the end of a command: a write that failed (a full
// disk, /dev/full) turns a success into exitFailed, told on standard error; a reader gone
// from the pipe (SIGPIPE) ends as interrupted, quietly. Returns the exit status.
int endStandardOutput(int status);
