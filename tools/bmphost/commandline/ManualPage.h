// bmphost's manual page, in roff for man(1), from the command line's declarations: the same
// usage, text and options as --help.
#pragma once

#include <string>

class CommandLine;

std::string manualPage(const CommandLine& line);
