// A progress bar on standard error, drawn only when standard error is a terminal, so that
// pipes and log files get none of it, and within the terminal's width.
#pragma once

#include <cstdint>
#include <string>

class ProgressBar {
public:
    ProgressBar();
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // What the rows that follow belong to, e.g. "writing out.bmp"; the terminal's width is
    // taken here.
    void begin(const std::string& label);
    void update(int32_t done, int32_t total);
    // Clears the bar's line, so that messages start on a clean one.
    void end();

private:
    bool shown_;
    std::string label_;
    int barWidth_ = 0;  // 0: the percentage alone
    int percent_ = -1;
    bool drawn_ = false;
};

// No bar from here on, for runs that print nothing but errors.
void hideProgressBars();

// The bar begun for a label and cleared again when the scope ends, however it ends.
class ProgressShown {
public:
    ProgressShown(ProgressBar* bar, const std::string& label) : bar_(bar) { bar_->begin(label); }
    ~ProgressShown() { bar_->end(); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    ProgressBar* bar_;
};
