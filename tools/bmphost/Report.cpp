/*
 * Prints formatted text to standard output until hideReport sets a flag that nothing here clears
 * again.
 */
#include "Report.h"

#include <cstdarg>
#include <cstdio>

namespace {

bool hidden = false;

}  // namespace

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
