// bmphost's command line, declared once with CLI11: both commands, their options with the values
// each takes (choices and ranges), the options that exclude each other, and the text around
// them. The parser, --help, the manual page and the bash completion are all made from these
// declarations, so none of them can tell of an option the others do not know.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "commandline/CommandArguments.h"

enum ParseAction {
    parseRun,
    parseHelp,
    parseVersion,
    parseProblem,
};

struct ParsedCommandLine {
    ParseAction action = parseRun;
    std::string command;  // "info", "convert", or empty for bmphost itself
    std::string problem;  // bmphost's sentence, for parseProblem
};

// One usage line of a command: `bmphost COMMAND LEAD [OPTION]... TAIL`.
struct UsageForm {
    std::string lead;
    std::vector<const CLI::Option*> options;
    std::vector<const CLI::Option*> required;  // shown without brackets
    std::string tail;
};

// What an option's value may be, for the help, the manual and the completion.
struct ValueText {
    std::vector<std::string> choices;  // the words it takes, when it takes only these
    int lowest = 0;                    // a range, when highest > lowest
    int highest = 0;
    bool path = false;                 // a file's path
};

class CommandLine {
public:
    CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // The arguments after the program's name.
    ParsedCommandLine parse(const std::vector<std::string>& args);

    InfoArguments info;
    ConvertArguments convert;

    // The declarations, for the help, the manual page and the completion.
    const CLI::App& program() const { return app_; }
    // info and convert, in the order they are shown.
    std::vector<const CLI::App*> commands() const;
    const CLI::App* command(const std::string& name) const;
    // The options of a command as shown, by group, help and version last in theirs; no
    // positionals. Null: bmphost's own.
    std::vector<const CLI::Option*> shownOptions(const CLI::App* command) const;
    const std::vector<UsageForm>& forms(const CLI::App* command) const;
    // A command's paragraphs after its usage, one a line; for bmphost itself, before the
    // commands' list.
    const std::string& details(const CLI::App* command) const;
    // The paragraphs that end bmphost's help and the manual: the exit statuses.
    const std::string& closing() const { return closing_; }
    ValueText valueOf(const CLI::Option* option) const;
    // The value's place holder: "1|4|8|24", "0-9", "PATH"; empty for a flag.
    std::string valueShown(const CLI::Option* option) const;
    // The option's names as typed: "-j, --jobs".
    static std::string namesOf(const CLI::Option* option);
    // A form's options as shown in a usage line: "[--os2|--windows]", "--to bmp|png", ...
    std::vector<std::string> usageItems(const UsageForm& form) const;

private:
    CLI::Option* choice(CLI::Option* option, const std::vector<std::string>& choices, bool ignoreCase = false);
    CLI::Option* range(CLI::Option* option, int lowest, int highest, const std::string& unit = std::string());
    CLI::Option* pathValue(CLI::Option* option, const std::string& problem);
    // With `alternatives`, the usage shows the two as a choice: [--os2|--windows].
    void exclude(CLI::Option* first, CLI::Option* second, const std::string& problem, bool alternatives = false);
    void addEachFileOptions();
    std::string problemOf(const CLI::App* command, const CLI::ParseError& error) const;

    CLI::App app_;
    CLI::App* info_ = nullptr;
    CLI::App* convert_ = nullptr;
    CLI::App* help_ = nullptr;
    std::string helpTopic_;
    std::vector<std::string> after_;  // the arguments after "--"
    std::map<const CLI::Option*, ValueText> values_;
    std::map<const CLI::Option*, std::string> problems_;  // a value the option does not take
    std::map<std::pair<const CLI::Option*, const CLI::Option*>, std::string> exclusions_;
    std::set<std::pair<const CLI::Option*, const CLI::Option*>> alternatives_;
    std::vector<const CLI::Option*> notForEachFile_;
    std::map<const CLI::App*, std::vector<UsageForm>> forms_;
    std::map<const CLI::App*, std::string> details_;
    std::string closing_;
};
