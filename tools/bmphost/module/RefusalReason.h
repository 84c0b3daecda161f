// Why the module refused a BMP file: the module answers only with a code, and a person wants
// the reason ("16-bit BMP files are not supported"). The reason is the module's own: for
// errCannotRead the test of the module's refusals (read/ReadRefusals.h) that the record it
// left failed, for errRead where the file ends beside what the record says the module reads.
#pragma once

#include <cstdint>
#include <string>

#include "format/BmpInfo.h"

// The sentence for a file that the read family ended with `code`, from the record the module
// left in keptInfo (null: none) and whether the file begins with "BM".
std::string refusalReason(const BmpInfo* record, bool signature, int16_t code);

// Why the read family ended with `code` for the file: the code's name and the sentence, or,
// when the file could not be opened at all, the system's reason.
struct Refusal {
    std::string code;    // "errCannotRead"
    std::string reason;  // "16-bit BMP files are not supported"
    bool opened = true;
};
Refusal refusalOf(const std::string& path, const BmpInfo* record, int16_t code);

// The message for a BMP file whose read family ended with `code`: "refused (errCannotRead):
// not a BMP file", or the system's reason when the file could not be opened at all.
std::string readFailureMessage(const std::string& path, const BmpInfo* record, int16_t code);
