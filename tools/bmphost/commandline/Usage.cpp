/*
 * Lays out the help texts and prints the version and usage errors. helpText puts together the
 * usage lines, the paragraphs and the option list, taking the content from the CommandLine. The
 * wrapping is done in filled(), which is told how much of the first line is already printed, so
 * that names and descriptions can share a line. usageWords gives a form as separate words, which
 * lets usageLines break between options but not inside one.
 */
#include "commandline/Usage.h"

#include <cstdio>

#include "commandline/CommandLine.h"
#include "process/ExitStatus.h"

namespace {

// Help lines stay within a terminal of 80 columns.
const size_t helpWidth = 79;
// Where an option's description starts.
const size_t descriptionColumn = 24;

// `text` filled into lines of `width`, each after `indent` blanks, the first after `first`
// (already printed, of that length).
std::string filled(const std::string& text, size_t indent, size_t first = 0) {
    std::string lines;
    size_t column = first;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string word = text.substr(start, end - start);
        start = end + 1;
        if (word.empty()) {
            continue;
        }
        // The first test lets a word that is too long stand alone on its line instead of leaving
        // an empty line before it. At column 70 a word of 8 letters still fits, since 70 + 1 + 8
        // is 79; one of 9 wraps.
        if (column > indent && column + 1 + word.size() > helpWidth) {
            lines += "\n";
            column = 0;
        }
        // Nothing stands in the text column yet: blanks fill up to the indent, also behind a name
        // already printed on the first line.
        if (column <= indent) {
            lines += std::string(indent - column, ' ');
            column = indent;
        } else {
            lines += " ";
            ++column;
        }
        lines += word;
        column += word.size();
    }
    // A text without words gives just the newline, so an empty paragraph becomes a blank line.
    return lines + "\n";
}

// Each line of `text` a paragraph of its own, filled.
std::string paragraphs(const std::string& text, size_t indent) {
    std::string filledText;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        filledText += filled(text.substr(start, end - start), indent);
        start = end + 1;
    }
    return filledText;
}

std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

// "usage: " before the first form, blanks as wide before the others; a long form goes on
// under its first option.
std::string usageLines(const CommandLine& line, const std::string& command, bool brief) {
    const char* const head = "usage: ";
    const std::string blank(std::string(head).size(), ' ');
    std::string lines;
    std::vector<std::vector<std::string>> forms;
    // An empty command stands for bmphost itself, whose usage shows the forms of all its commands.
    for (const CLI::App* each : command.empty() ? line.commands() : std::vector<const CLI::App*>{line.command(command)}) {
        for (const UsageForm& form : line.forms(each)) {
            std::vector<std::string> words = usageWords(line, each->get_name(), form, false);
            // "usage: " takes 7 columns and "bmphost " 8, which leaves 64 of the 79: a form of 65
            // characters or more is shortened to its required options.
            if (brief && blank.size() + std::string("bmphost ").size() + joined(words).size() > helpWidth) {
                words = usageWords(line, each->get_name(), form, true);
            }
            forms.push_back(words);
        }
    }
    if (command.empty()) {
        forms.push_back({"COMMAND", "--help"});
        forms.push_back({"[COMMAND]", "--version"});
    }
    for (const std::vector<std::string>& words : forms) {
        // No line exists yet for the first form only, so it alone gets "usage: ".
        std::string start = (lines.empty() ? head : blank) + "bmphost";
        size_t lead = 1;
        // Starts at 1 because the first word always belongs to the start, even "[COMMAND]" with
        // its bracket. The words up to the first option join it, so a wrapped form goes on under
        // that option.
        while (lead < words.size() && words[lead][0] != '[' && words[lead][0] != '-') {
            ++lead;
        }
        for (size_t k = 0; k < lead; ++k) {
            start += " " + words[k];
        }
        const std::vector<std::string> rest(words.begin() + static_cast<long>(lead), words.end());
        // The indent is one more than what is printed, so filled() puts exactly one blank before
        // the first option.
        lines += start + filled(joined(rest), start.size() + 1, start.size());
    }
    return lines;
}

std::string optionLines(const CommandLine& line, const CLI::App* command) {
    std::string lines;
    std::string group;
    for (const CLI::Option* option : line.shownOptions(command)) {
        if (option->get_group() != group && command != nullptr) {
            group = option->get_group();
            lines += filled(group + ":", 0);
        }
        const std::string value = line.valueShown(option);
        const std::string names = "  " + CommandLine::namesOf(option) + (value.empty() ? "" : " " + value);
        // At least two blanks separate the names from the description: 22 characters of names
        // still share the line, while 23 push the description to the next one.
        if (names.size() + 2 > descriptionColumn) {
            lines += names + "\n" + filled(option->get_description(), descriptionColumn);
        } else {
            lines += names + filled(option->get_description(), descriptionColumn, names.size());
        }
    }
    return lines;
}

}  // namespace

std::vector<std::string> usageWords(const CommandLine& line, const std::string& command, const UsageForm& form,
                                    bool brief) {
    std::vector<std::string> words = {command};
    if (!form.lead.empty()) {
        words.push_back(form.lead);
    }
    if (brief) {
        // A copy whose options are just the required ones. It keeps its required list too, so
        // usageItems still knows to show them without brackets.
        UsageForm required = form;
        required.options = form.required;
        const std::vector<std::string> items = line.usageItems(required);
        words.insert(words.end(), items.begin(), items.end());
        words.push_back("[options]");
    } else {
        const std::vector<std::string> items = line.usageItems(form);
        words.insert(words.end(), items.begin(), items.end());
    }
    // A tail that is itself "[options]" would repeat the word just added.
    if (!form.tail.empty() && !(brief && form.tail == "[options]")) {
        words.push_back(form.tail);
    }
    return words;
}

std::string helpText(const CommandLine& line, const std::string& command) {
    const CLI::App* shown = command.empty() ? nullptr : line.command(command);
    // Only bmphost's own help may shorten long forms; a command's help shows them in full,
    // wrapped.
    std::string text = usageLines(line, command, shown == nullptr);
    text += "\n" + paragraphs(line.details(shown), 0) + "\n";
    if (shown == nullptr) {
        for (const CLI::App* each : line.commands()) {
            const std::string name = "  " + each->get_name();
            text += name + filled(each->get_description(), 12, name.size());
        }
        text += "\n" + optionLines(line, nullptr) + "\n" + paragraphs(line.closing(), 0);
        return text;
    }
    return text + optionLines(line, shown);
}

void printVersion() {
    std::printf("bmphost %s\n", BMPHOST_VERSION);
}

// With "info" the hint reads "Try 'bmphost info --help'.", without a command "Try 'bmphost
// --help'.". The joined string is a temporary that lives until fprintf returns, so its c_str()
// must not be kept beyond the call.
int usageError(const std::string& command, const std::string& problem) {
    std::fprintf(stderr, "bmphost: %s\nTry 'bmphost %s--help'.\n", problem.c_str(),
                 command.empty() ? "" : (command + " ").c_str());
    return exitUsage;
}
