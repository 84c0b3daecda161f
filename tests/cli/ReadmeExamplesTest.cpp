// Every example in README.md run as shown, in order, in a scratch copy of examples/. A line of
// an indented block that starts with "$ " is a command; the block's lines after it, up to the
// block's end or the next command, are what it prints (a blank line between indented lines is
// one of them), standard error among standard output as on a terminal. A command shown printing nothing must succeed; one shown printing lines must
// print exactly those, a batch (--to) in any order, as its lines come as each conversion ends.
// Natively: the commands are bash's, and bmphost is this build's.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CliFiles.h"
#include "RunProgram.h"

namespace {

struct Example {
    int line = 0;
    std::string command;
    std::vector<std::string> printed;
};

const char* const indent = "    ";

std::vector<Example> readmeExamples() {
    std::ifstream readme(std::string(VORI7_SOURCE_DIR) + "/README.md");
    std::vector<Example> examples;
    std::string text;
    bool inOutput = false;
    int blanks = 0;  // blank lines since the last indented one
    for (int line = 1; std::getline(readme, text); ++line) {
        const bool indented = text.compare(0, 4, indent) == 0;
        if (text.empty()) {
            ++blanks;
        } else if (indented && text.compare(4, 2, "$ ") == 0) {
            examples.push_back({line, text.substr(6), {}});
            inOutput = true;
        } else if (indented && inOutput) {
            examples.back().printed.insert(examples.back().printed.end(), blanks, std::string());
            examples.back().printed.push_back(text.substr(4));
        } else {
            inOutput = false;
        }
        blanks = text.empty() ? blanks : 0;
    }
    return examples;
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

TEST(ReadmeExamplesTest, EveryExampleRunsAsShown) {
    const std::vector<Example> examples = readmeExamples();
    ASSERT_GE(examples.size(), 3u) << "README.md shows no examples";
    TempFolder folder;
    const std::string scratch = folder.file("examples");
    std::filesystem::copy(std::string(VORI7_SOURCE_DIR) + "/examples", scratch, std::filesystem::copy_options::recursive);
    const std::string bin = std::filesystem::path(bmphostPath()).parent_path().string();
    for (const Example& example : examples) {
        SCOPED_TRACE("README.md:" + std::to_string(example.line) + ": $ " + example.command);
        const std::string script = "cd " + quoted(scratch) + " && PATH=" + quoted(bin) + ":\"$PATH\" && { " +
                                   example.command + "\n} 2>&1";
        const ProgramRun run = runProgram({"/bin/bash", "-c", script});
        if (example.printed.empty()) {
            EXPECT_EQ(run.status, 0) << run.out;
            continue;
        }
        std::vector<std::string> printed = linesOf(run.out);
        std::vector<std::string> shown = example.printed;
        if (example.command.find(" --to ") != std::string::npos) {
            std::sort(printed.begin(), printed.end());
            std::sort(shown.begin(), shown.end());
        }
        EXPECT_EQ(printed, shown) << run.out;
    }
}

}  // namespace

#endif
