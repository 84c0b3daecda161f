/*
 * Turns a result code into its name or a sentence by searching one table, so a code added there
 * gains both texts at once. A code without a row still gets an answer.
 */
#include "module/ResultNames.h"

#include "TestHost.h"
#include "base/ResultCodes.h"

namespace {

struct ResultText {
    int16_t code;
    const char* name;
    const char* sentence;
};

const ResultText resultTexts[] = {
    {errNoMemory, "errNoMemory", "there was not enough memory"},
    {errRead, "errRead", "the file ends inside its pixel data"},
    {errWrite, "errWrite", "the file could not be written; the disk may be full"},
    {errSeek, "errSeek", "a position in the file could not be reached"},
    {errCancelled, "errCancelled", "cancelled"},
    {errBadParameters, "errBadParameters",
     "the module does not take the image as described; a BMP file of it must stay below 2 GiB"},
    {errCannotRead, "errCannotRead", "the module cannot read this file"},
    {hostOpenFailed, "hostOpenFailed", "the file could not be opened"},
    {hostRunaway, "hostRunaway", "the module handed over more bands than the image has rows"},
    {hostDescriptorMisuse, "hostDescriptorMisuse", "the module misused the scripting descriptor"},
};

// Null for a code with no row, so both callers test the result before reading it. Codes match by
// equality from the top: rows may stand in any order, and of two with the same code the first
// would win.
const ResultText* findText(int16_t code) {
    for (const ResultText& text : resultTexts) {
        if (text.code == code) {
            return &text;
        }
    }
    return nullptr;
}

}  // namespace

std::string resultName(int16_t code) {
    const ResultText* text = findText(code);
    // Without a row the number itself is shown, sign included.
    return text != nullptr ? text->name : "code " + std::to_string(code);
}

std::string resultSentence(int16_t code) {
    const ResultText* text = findText(code);
    return text != nullptr ? text->sentence : "the module reported an error";
}
