// Help texts and usage errors.
#pragma once

#include <string>
#include <vector>

class CommandLine;
struct UsageForm;

// The help of a command ("info" or "convert"), or of bmphost itself (empty), made from the
// command line's declarations.
std::string helpText(const CommandLine& line, const std::string& command);
// A usage line's words after "bmphost": the command, the form's lead, its options, its tail;
// with `brief`, the options not required in the form as one "[options]".
std::vector<std::string> usageWords(const CommandLine& line, const std::string& command, const UsageForm& form,
                                    bool brief);
// "bmphost 4.0", the version it was built as.
void printVersion();
// Prints the problem and where help is found; returns exitUsage.
int usageError(const std::string& command, const std::string& problem);
