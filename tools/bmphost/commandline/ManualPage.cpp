/*
 * Builds the manual page as one roff string, section by section from NAME to EXIT STATUS. Wording,
 * options and usage forms are read from the CommandLine, and the usage words come from the same
 * function that the help uses. Text from the declarations passes through roff() before it is
 * added, except for the command names, while the requests and font changes around it are written
 * raw. A request counts only at the start of a line, so each piece added has to end its own line.
 */
#include "commandline/ManualPage.h"

#include "commandline/CommandLine.h"
#include "commandline/Usage.h"

namespace {

// Text as roff shows it: backslashes escaped, hyphens as hyphens, and a line that would start
// with a control character made plain.
std::string roff(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // One pass over the source text, so the backslashes added here are not escaped again.
        if (c == '\\') {
            escaped += "\\e";
        } else if (c == '-') {
            escaped += "\\-";
        } else {
            escaped += c;
        }
    }
    // Only the first character is looked at, so the text has to be a single line. "\&" prints
    // nothing but moves the dot or quote off the line's start.
    return !escaped.empty() && (escaped[0] == '.' || escaped[0] == '\'') ? "\\&" + escaped : escaped;
}

// Each line of `text` a paragraph.
std::string paragraphs(const std::string& text) {
    std::string page;
    size_t start = 0;
    // With <= an empty text still gives one paragraph, and so does a newline at the very end. The
    // last round sets start to size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        page += ".PP\n" + roff(text.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    return page;
}

std::string synopsis(const CommandLine& line) {
    std::string page = ".SH SYNOPSIS\n";
    for (const CLI::App* command : line.commands()) {
        for (const UsageForm& form : line.forms(command)) {
            const std::vector<std::string> words = usageWords(line, command->get_name(), form, false);
            page += ".B bmphost " + words.front() + "\n";
            // One word a line in the source: roff fills them into running text, and .br then ends
            // the form.
            for (size_t k = 1; k < words.size(); ++k) {
                page += roff(words[k]) + "\n";
            }
            page += ".br\n";
        }
    }
    return page + ".B bmphost\n.I COMMAND\n\\-\\-help\n.br\n.B bmphost\n[\\fICOMMAND\\fR]\n\\-\\-version\n";
}

std::string options(const CommandLine& line, const CLI::App* command) {
    std::string page;
    std::string group;
    for (const CLI::Option* option : line.shownOptions(command)) {
        // bmphost's own options stand directly under OPTIONS, so group headings are written only
        // for a command.
        if (command != nullptr && option->get_group() != group) {
            group = option->get_group();
            page += ".PP\n" + roff(group) + ":\n";
        }
        const std::string value = line.valueShown(option);
        page += ".TP\n\\fB" + roff(CommandLine::namesOf(option)) + "\\fR" +
                (value.empty() ? "" : " \\fI" + roff(value) + "\\fR") + "\n" + roff(option->get_description()) + "\n";
    }
    return page;
}

}  // namespace

std::string manualPage(const CommandLine& line) {
    // Left-aligned and never hyphenated: option names and values must read as typed.
    std::string page = ".TH BMPHOST 1 \"\" \"bmphost " BMPHOST_VERSION "\" \"User Commands\"\n.nh\n.ad l\n";
    page += ".SH NAME\nbmphost \\- " + roff(line.details(nullptr)) + "\n";
    page += synopsis(line);
    page += ".SH DESCRIPTION\n" + paragraphs(line.details(nullptr));
    page += ".SH OPTIONS\n" + options(line, nullptr);
    page += ".SH COMMANDS\n";
    for (const CLI::App* command : line.commands()) {
        page += ".SS " + command->get_name() + "\n" + roff(command->get_description()) + ".\n";
        page += paragraphs(line.details(command)) + options(line, command);
    }
    page += ".SH EXIT STATUS\n" + paragraphs(line.closing());
    return page;
}
