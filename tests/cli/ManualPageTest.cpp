// The manual page and --help list every option the parser declares, and nothing else, for
// bmphost and for each command.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "commandline/CommandLine.h"
#include "RunProgram.h"

namespace {

// Compares three lists of options: those declared to the parser, those in each --help text and
// those in the manual page. Each list becomes sets of names keyed by command, and the sets must be
// equal, so both a forgotten option and a leftover one fail. The declared sets are read from the
// parser's objects, while the two texts go through one shared routine that picks names out of an
// entry.
typedef std::map<std::string, std::set<std::string>> OptionsByCommand;  // "" for bmphost's own

// Straight from CLI11's declarations: every option that is not a positional.
OptionsByCommand declaredOptions() {
    // Must live as long as apps, which holds pointers into it.
    const CommandLine line;
    OptionsByCommand declared;
    std::vector<std::pair<std::string, const CLI::App*>> apps = {{"", &line.program()}};
    for (const CLI::App* command : line.commands()) {
        apps.push_back({command->get_name(), command});
    }
    for (const auto& app : apps) {
        for (const CLI::Option* option : app.second->get_options()) {
            if (option->get_positional()) {
                continue;
            }
            // CLI11 gives names without their dashes, so they are put back to match the texts.
            for (const std::string& name : option->get_snames()) {
                declared[app.first].insert("-" + name);
            }
            for (const std::string& name : option->get_lnames()) {
                declared[app.first].insert("--" + name);
            }
        }
    }
    return declared;
}

// The names of "-j, --jobs 1-64" or "\fB\-j, \-\-jobs\fR \fI1\-64\fR".
void addNames(std::string entry, std::set<std::string>* names) {
    // Turns the manual's escaped \- into a plain dash by dropping the backslash; help text has
    // none and passes unchanged.
    for (size_t at = entry.find("\\-"); at != std::string::npos; at = entry.find("\\-")) {
        entry.erase(at, 1);
    }
    // Font marks and commas become blanks so that names split into words: "\fB\-j, \-\-jobs\fR
    // \fI1\-64\fR" yields -j, --jobs and 1-64.
    for (const char* font : {"\\fB", "\\fR", "\\fI", ","}) {
        for (size_t at = entry.find(font); at != std::string::npos; at = entry.find(font)) {
            entry.replace(at, std::string(font).size(), " ");
        }
    }
    std::istringstream words(entry);
    std::string word;
    while (words >> word) {
        // Keeps -j and --jobs but drops 1-64, which does not start with a dash, and a lone "-".
        if (word.size() > 1 && word[0] == '-') {
            names->insert(word);
        }
    }
}

TEST(ManualPageTest, TheHelpListsEveryOptionOfTheParser) {
    for (const auto& command : declaredOptions()) {
        SCOPED_TRACE(command.first);
        const ProgramRun run = runBmphost(command.first.empty() ? std::vector<std::string>{"--help"}
                                                                : std::vector<std::string>{command.first, "--help"});
        ASSERT_EQ(run.status, 0);
        // An option's line starts with two blanks and its names.
        std::set<std::string> listed;
        std::istringstream lines(run.out);
        std::string text;
        while (std::getline(lines, text)) {
            if (text.rfind("  -", 0) == 0) {
                // The search starts after the two-blank indent and stops at the next double blank,
                // so options mentioned in the description are not taken as listed. With no double
                // blank, the whole line is used.
                addNames(text.substr(0, text.find("  ", 2)), &listed);
            }
        }
        EXPECT_EQ(listed, command.second);
    }
}

#if !defined(_WIN32)
TEST(ManualPageTest, TheManualListsEveryOptionOfTheParser) {
    std::ifstream page(VORI7_MANUAL_PAGE);
    ASSERT_TRUE(page.good()) << VORI7_MANUAL_PAGE;
    OptionsByCommand listed;
    std::string section;
    std::string text;
    bool tagNext = false;
    while (std::getline(page, text)) {
        if (text.rfind(".SS ", 0) == 0) {
            // The heading's text after ".SS " is the key, so it must be exactly the command's
            // name. Entries before the first such heading go under "", bmphost's own.
            section = text.substr(4);
        } else if (tagNext) {
            // Indexing creates the section's set even if the tag holds no option, so a .TP under a
            // heading that is no command makes the maps differ.
            addNames(text, &listed[section]);
        }
        // In man markup the line after .TP is the entry's tag; only that line is read for names,
        // not the description below it.
        tagNext = text == ".TP";
    }
    EXPECT_EQ(listed, declaredOptions());
}
#endif

}  // namespace
