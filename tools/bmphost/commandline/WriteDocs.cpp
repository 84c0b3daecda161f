// bmphost-docs: writes bmphost's manual page or its bash completion, made from the command
// line's declarations; the build runs it, so that neither can drift from them.
//     bmphost-docs manual|completion FILE
#include <cstdio>
#include <cstring>
#include <string>

#include "commandline/BashCompletion.h"
#include "commandline/CommandLine.h"
#include "commandline/ManualPage.h"

int main(int argc, char** argv) {
    const CommandLine line;
    const bool manual = argc == 3 && std::strcmp(argv[1], "manual") == 0;
    if (argc != 3 || (!manual && std::strcmp(argv[1], "completion") != 0)) {
        std::fputs("usage: bmphost-docs manual|completion FILE\n", stderr);
        return 2;
    }
    const std::string text = manual ? manualPage(line) : bashCompletion(line);
    std::FILE* file = std::fopen(argv[2], "wb");
    const bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file == nullptr || std::fclose(file) != 0 || !written) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
