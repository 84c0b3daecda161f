#include "process/ProgressBar.h"

#include <algorithm>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

const int widestBar = 30;
const int narrowestBar = 10;
// Around the label and the bar: " [", "] " and "100%".
const int frameWidth = 8;
// When the width is unknown.
const int usualColumns = 80;

bool standardErrorIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

int terminalColumns() {
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) {
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
#else
    winsize size = {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
#endif
    return usualColumns;
}

bool progressHidden = false;

}  // namespace

void hideProgressBars() {
    progressHidden = true;
}

ProgressBar::ProgressBar() : shown_(!progressHidden && standardErrorIsTerminal()) {}

ProgressBar::~ProgressBar() {
    end();
}

// The line never reaches the last column, where a terminal would wrap it: the bar shrinks
// first, then the label is cut, and on the narrowest terminals only the percentage shows.
void ProgressBar::begin(const std::string& label) {
    const int room = terminalColumns() - 1;
    label_ = label;
    barWidth_ = std::min(widestBar, room - frameWidth - static_cast<int>(label_.size()));
    if (barWidth_ < narrowestBar) {
        barWidth_ = room - frameWidth - narrowestBar >= 4 ? narrowestBar : 0;
        const int labelRoom = barWidth_ > 0 ? room - frameWidth - barWidth_ : 0;
        if (static_cast<int>(label_.size()) > labelRoom) {
            label_ = labelRoom > 3 ? label_.substr(0, static_cast<size_t>(labelRoom - 3)) + "..." : std::string();
        }
    }
    percent_ = -1;
}

void ProgressBar::update(int32_t done, int32_t total) {
    if (!shown_ || total <= 0) {
        return;
    }
    const int percent = static_cast<int>(done >= total ? 100 : static_cast<int64_t>(done) * 100 / total);
    if (percent == percent_) {
        return;  // a row that moves no character of the bar draws nothing
    }
    percent_ = percent;
    if (barWidth_ == 0) {
        std::fprintf(stderr, "\r%3d%%", percent);
    } else {
        const int filled = percent * barWidth_ / 100;
        std::fprintf(stderr, "\r%s [%.*s%.*s] %3d%%", label_.c_str(), filled, "##############################",
                     barWidth_ - filled, "..............................", percent);
    }
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::end() {
    if (!drawn_) {
        return;
    }
    const int width = barWidth_ == 0 ? 4 : static_cast<int>(label_.size()) + barWidth_ + frameWidth;
    std::fprintf(stderr, "\r%*s\r", width, "");
    std::fflush(stderr);
    drawn_ = false;
}
