// Result codes as a person reads them: the code's name and a sentence.
#pragma once

#include <cstdint>
#include <string>

// "errCannotRead", "hostOpenFailed", ...; "code N" for any other.
std::string resultName(int16_t code);
// What the code means in a sentence for the file named, without the file's name.
std::string resultSentence(int16_t code);
