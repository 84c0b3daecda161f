/*
 * Builds a bash completion script as one string from the commands and options that CommandLine
 * declares, so a new option or choice reaches the completion without a change here. The script
 * first looks for a command among the words before the cursor. Without one it offers the commands
 * and the program's own options. With one it tries the previous word as an option awaiting its
 * value, then offers option names if the current word starts with a dash, and files otherwise.
 */
#include "commandline/BashCompletion.h"

#include "commandline/CommandLine.h"

namespace {

// A range of at most this many numbers is offered number by number.
const int mostNumbersOffered = 10;

// The result is pasted between single quotes in the script and split at blanks by compgen, so a
// word must hold neither.
std::string words(const std::vector<std::string>& list) {
    std::string joined;
    for (const std::string& word : list) {
        joined += (joined.empty() ? "" : " ") + word;
    }
    return joined;
}

// "-j", "--jobs": the option's names as typed.
std::vector<std::string> namesTyped(const CLI::Option* option) {
    std::vector<std::string> names;
    for (const std::string& name : option->get_snames()) {
        names.push_back("-" + name);
    }
    for (const std::string& name : option->get_lnames()) {
        names.push_back("--" + name);
    }
    return names;
}

std::vector<std::string> optionNames(const CommandLine& line, const CLI::App* command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : line.shownOptions(command)) {
        const std::vector<std::string> typed = namesTyped(option);
        names.insert(names.end(), typed.begin(), typed.end());
    }
    return names;
}

// The case arms that complete an option's value: its words, or files.
std::string valueArms(const CommandLine& line, const CLI::App* command) {
    std::string arms;
    for (const CLI::Option* option : line.shownOptions(command)) {
        const ValueText value = line.valueOf(option);
        std::vector<std::string> offered = value.choices;
        // Offered when the span is under ten: 0 to 9 for --png-level spans 9 and lists ten
        // numbers, while 1 to 64 for -j spans 63 and lists none.
        if (value.highest > value.lowest && value.highest - value.lowest < mostNumbersOffered) {
            for (int number = value.lowest; number <= value.highest; ++number) {
                offered.push_back(std::to_string(number));
            }
        }
        std::string pattern;
        for (const std::string& name : namesTyped(option)) {
            pattern += (pattern.empty() ? "" : "|") + name;
        }
        if (!offered.empty()) {
            arms += "            " + pattern + ") COMPREPLY=($(compgen -W '" + words(offered) + "' -- \"$cur\")); return ;;\n";
        } else if (value.path) {
            arms += "            " + pattern + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
        } else if (option->get_items_expected_max() > 0) {
            // A value with nothing to offer still gets an arm: returning with COMPREPLY empty
            // keeps file names from being offered in its place. A flag gets no arm, as the word
            // after it is a new argument.
            arms += "            " + pattern + ") return ;;\n";
        }
    }
    return arms;
}

}  // namespace

std::string bashCompletion(const CommandLine& line) {
    std::vector<std::string> commandNames;
    std::string commandPattern;
    for (const CLI::App* command : line.commands()) {
        commandNames.push_back(command->get_name());
        commandPattern += (commandPattern.empty() ? "" : "|") + command->get_name();
    }
    std::string script =
        "# bash completion for bmphost: its commands, each command's options and their values.\n"
        "_bmphost() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= word k\n"
        "    COMPREPLY=()\n"
        "    for ((k = 1; k < COMP_CWORD; k++)); do\n"
        "        word=${COMP_WORDS[k]}\n"
        "        case $word in\n"
        "            " + commandPattern + ") command=$word; break ;;\n"
        "        esac\n"
        "    done\n"
        "    case $command in\n"
        "        '') COMPREPLY=($(compgen -W '" + words(commandNames) + " " + words(optionNames(line, nullptr)) +
        "' -- \"$cur\")); return ;;\n";
    // A command's arm returns once a value or an option name is completed; otherwise it leaves the
    // case, and the compgen -f at the end offers files.
    for (const CLI::App* command : line.commands()) {
        script += "        " + command->get_name() + ")\n";
        script += "            case $prev in\n" + valueArms(line, command) + "            esac\n";
        script += "            if [[ $cur == -* ]]; then\n";
        script += "                COMPREPLY=($(compgen -W '" + words(optionNames(line, command)) + "' -- \"$cur\"))\n";
        script += "                return\n";
        script += "            fi ;;\n";
    }
    script += "    esac\n";
    script += "    COMPREPLY=($(compgen -f -- \"$cur\"))\n";
    script += "}\n";
    script += "complete -o filenames -F _bmphost bmphost\n";
    return script;
}
