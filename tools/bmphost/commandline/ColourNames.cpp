/*
 * Turns a colour typed as text into three 8-bit samples, by name or by pairs of hexadecimal
 * digits.
 */
#include "commandline/ColourNames.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

bool parseColourName(const std::string& text, Colour* colour) {
    if (text == "white" || text == "black") {
        const uint8_t level = text == "white" ? 255 : 0;
        *colour = Colour{level, level, level};
        return true;
    }
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (digits.size() != 6) {
        return false;
    }
    // Collected here first, so that `*colour` stays as it was when a later digit proves wrong.
    // "#ff8000" gives 15 * 16 + 15 = 255, 8 * 16 + 0 = 128, and 0.
    uint8_t samples[3] = {};
    for (int k = 0; k < 3; ++k) {
        const int high = hexDigit(digits[2 * k]);
        const int low = hexDigit(digits[2 * k + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        samples[k] = static_cast<uint8_t>(high * 16 + low);
    }
    *colour = Colour{samples[0], samples[1], samples[2]};
    return true;
}
