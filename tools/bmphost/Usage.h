// Help texts and usage errors.
#pragma once

#include <string>

void printMainHelp();
void printInfoHelp();
void printConvertHelp();
// "bmphost 4.0", the version it was built as.
void printVersion();
// Prints the problem and where help is found; returns exitUsage.
int usageError(const std::string& command, const std::string& problem);
// Prints "bmphost: FILE: problem" on standard error.
void fileError(const std::string& file, const std::string& problem);
