/*
 * Draws a progress bar on standard error by rewriting one line, and only when that is a terminal.
 * begin resets the percentage to -1 so that even 0% is drawn, update redraws when the percentage
 * changes, and end blanks the line.
 */
#include "ProgressBar.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

const int barWidth = 30;

bool standardErrorIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace

ProgressBar::ProgressBar() : shown_(standardErrorIsTerminal()) {}

ProgressBar::~ProgressBar() {
    end();
}

void ProgressBar::begin(const std::string& label) {
    label_ = label;
    percent_ = -1;
}

void ProgressBar::update(int32_t done, int32_t total) {
    if (!shown_ || total <= 0) {
        return;
    }
    // The product is 64-bit because done * 100 overflows 32 bits above 21474836.
    const int percent = static_cast<int>(done >= total ? 100 : static_cast<int64_t>(done) * 100 / total);
    if (percent == percent_) {
        return;  // a row that moves no character of the bar draws nothing
    }
    percent_ = percent;
    const int filled = percent * barWidth / 100;
    std::fprintf(stderr, "\r%s [%.*s%.*s] %3d%%", label_.c_str(), filled, "##############################",
                 barWidth - filled, "..............................", percent);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::end() {
    if (!drawn_) {
        return;
    }
    // The 8 covers the brackets, spaces and percentage: " [", "] " and "100%".
    const int width = static_cast<int>(label_.size()) + barWidth + 8;
    std::fprintf(stderr, "\r%*s\r", width, "");
    std::fflush(stderr);
    drawn_ = false;
}
