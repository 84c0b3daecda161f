/*
 * Checks and expands the patterns of info --format, and describes their escapes for the help. One
 * table of letters and meanings serves both the help text and the check, so a letter added there
 * is listed and accepted together, while its value has to come from the caller's field function.
 * The check and the expansion walk a pattern in the same way, two characters to an escape, and the
 * expansion relies on the check having found no problem.
 */
#include "commandline/InfoFormat.h"

#include <cstring>

const FormatEscape formatEscapes[] = {
    {'f', "the file as named"},
    {'k', "its kind (BMP, PNG, JPEG, GIF, TIFF, WebP, PBM, PGM, PPM, PAM)"},
    {'w', "width"},
    {'h', "height"},
    {'d', "depth: bits a pixel as stored"},
    {'c', "compression or form (RLE8, progressive, LZW ...)"},
    {'p', "palette entries, 0 for none"},
    {'x', "horizontal resolution in dpi"},
    {'y', "vertical resolution in dpi"},
    {'m', "the mode it opens as (bitmap, gray, indexed, rgb)"},
    {'n', "frames or pages"},
    {'b', "the file's length in bytes"},
};
const size_t formatEscapeCount = sizeof formatEscapes / sizeof formatEscapes[0];

namespace {

// Runs parallel to slashCharacters: a letter's position here is the index of its character there,
// so the two must keep the same order.
const char* const slashEscapes = "nt\\";
const char slashCharacters[] = {'\n', '\t', '\\'};

bool isFieldLetter(char letter) {
    for (size_t k = 0; k < formatEscapeCount; ++k) {
        if (formatEscapes[k].letter == letter) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string formatEscapesText() {
    std::string text;
    for (size_t k = 0; k < formatEscapeCount; ++k) {
        text += std::string(k == 0 ? "" : ", ") + "%" + formatEscapes[k].letter + " " + formatEscapes[k].meaning;
    }
    return text + "; %% a percent sign, \\n a new line, \\t a tab, \\\\ a backslash";
}

std::string formatProblem(const std::string& pattern) {
    for (size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] != '%' && pattern[k] != '\\') {
            continue;
        }
        const char escape = pattern[k];
        if (k + 1 == pattern.size()) {
            return std::string("the pattern ends in a lone ") + escape;
        }
        // Stepping over the letter keeps the second % of "%%" from starting an escape of its own:
        // "%%w" is a percent sign and a plain w.
        const char letter = pattern[++k];
        const bool known = escape == '%' ? letter == '%' || isFieldLetter(letter)
                                         : std::strchr(slashEscapes, letter) != nullptr;
        if (!known) {
            return std::string("the pattern holds ") + escape + letter + ", which is no escape (see --help)";
        }
    }
    return std::string();
}

std::string expandFormat(const std::string& pattern, const std::function<std::string(char letter)>& field) {
    std::string line;
    for (size_t k = 0; k < pattern.size(); ++k) {
        const char c = pattern[k];
        if ((c != '%' && c != '\\') || k + 1 == pattern.size()) {
            line += c;
            continue;
        }
        const char letter = pattern[++k];
        if (c == '\\') {
            // For "\t", strchr finds t at position 1, and slashCharacters[1] is the tab.
            line += slashCharacters[std::strchr(slashEscapes, letter) - slashEscapes];
        } else {
            line += letter == '%' ? std::string("%") : field(letter);
        }
    }
    return line;
}
