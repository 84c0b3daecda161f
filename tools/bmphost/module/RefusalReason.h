// Why the module refused a BMP file, told from the file's own bytes: the module answers only
// with a code, and a person wants the reason ("16-bit BMP files are not supported").
#pragma once

#include <cstdint>
#include <string>

#include "process/WholeFiles.h"

// The bytes that tell why: the headers' fields all lie in the first ones.
const size_t refusalHeadBytes = 64;

// The sentence for a file that the read family ended with `code`, from its first bytes (at
// most refusalHeadBytes) and its length.
std::string refusalReason(const Bytes& head, int64_t length, int16_t code);

// Why the read family ended with `code` for the file: the code's name and the sentence, or,
// when the file could not be opened at all, the system's reason.
struct Refusal {
    std::string code;    // "errCannotRead"
    std::string reason;  // "16-bit BMP files are not supported"
    bool opened = true;
};
Refusal refusalOf(const std::string& path, int16_t code);

// The message for a BMP file whose read family ended with `code`: "refused (errCannotRead):
// not a BMP file", or the system's reason when the file could not be opened at all.
std::string readFailureMessage(const std::string& path, int16_t code);
