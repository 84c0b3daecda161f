// info --format: one line a file made from a pattern, for scripts. %f, %w, %h ... stand for
// the file's fields, %% for a percent sign; \n, \t and \\ for a new line, a tab and a
// backslash, so that a pattern in single quotes needs no help from the shell.
#pragma once

#include <functional>
#include <string>

struct FormatEscape {
    char letter;
    const char* meaning;
};

// Every escape a pattern may hold, in the order the help lists them.
extern const FormatEscape formatEscapes[];
extern const size_t formatEscapeCount;

// "%f the file as named, %w width, ...", for the help.
std::string formatEscapesText();

// What is wrong with the pattern: an escape that is not one; empty when it is right.
std::string formatProblem(const std::string& pattern);

// The pattern with each % escape replaced by `field(letter)`, and the \ escapes by their
// characters. The pattern must have no problem.
std::string expandFormat(const std::string& pattern, const std::function<std::string(char letter)>& field);
