// bmphost's completion for bash, from the command line's declarations: the commands, each
// command's options, and the values an option takes (its choices, a short range, files).
#pragma once

#include <string>

class CommandLine;

std::string bashCompletion(const CommandLine& line);
