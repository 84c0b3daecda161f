/*
 * Declares bmphost's commands and options with CLI11 and turns the arguments into an action, a
 * command name and the filled `info` or `convert` fields. The constructor does the declaring;
 * beside the options it records value lists, ranges and problem sentences in maps keyed by the
 * option's pointer. The const accessors derive option lists, value texts and usage items from
 * those maps and from CLI11, so they follow the declarations. parse() runs CLI11 on what precedes
 * a "--", and problemOf() swaps CLI11's messages for the recorded sentences where there is one.
 */
#include "commandline/CommandLine.h"

#include <algorithm>
#include <cctype>

#include "commandline/ColourNames.h"
#include "commandline/InfoFormat.h"
#include "kinds/PngFiles.h"

namespace {

const char* const generalGroup = "Options";
// An option's group is compared as text, by shownOptions and when the forms of `convert` are
// built, so the options of a group must all be given the same constant.
const char* const batchGroup = "Into a folder (IN... DIR --to KIND)";
const char* const pngGroup = "PNG only";
const char* const bmpGroup =
    "BMP output only; the choices go to the module, whose rules decide the file (the depth follows the mode and "
    "the palette entries in use, RLE only at 4 and 8 bits on Windows)";

const char* const programDescription =
    "Opens and saves images through the VORI7 BMP module, loaded the way a host loads it.";
const char* const versionText = "bmphost " BMPHOST_VERSION;

// "a, b, c or d".
std::string spokenList(const std::vector<std::string>& words) {
    std::string spoken;
    for (size_t k = 0; k < words.size(); ++k) {
        spoken += (k == 0 ? "" : k + 1 == words.size() ? " or " : ", ") + words[k];
    }
    return spoken;
}

bool sameWord(const std::string& a, const std::string& b, bool ignoreCase) {
    if (!ignoreCase) {
        return a == b;
    }
    // std::equal reads as many characters from `b` as `a` has, so the sizes are compared first.
    // The casts keep bytes above 127 from reaching tolower as negative numbers, for which it is
    // undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The name an option's problems are told with: its short one where it has one ("-j").
std::string spokenName(const CLI::Option* option) {
    return option->get_snames().empty() ? "--" + option->get_lnames().front() : "-" + option->get_snames().front();
}

bool isFlag(const CLI::Option* option) {
    return option->get_items_expected_max() == 0;
}

}  // namespace

CommandLine::CommandLine() : app_(programDescription, "bmphost") {
    details_[nullptr] = programDescription;
    app_.set_version_flag("--version", versionText, "print bmphost's version");
    // Set before the commands are added, because a CLI11 subcommand copies its parent's help flag,
    // text included, when it is created.
    app_.get_help_ptr()->description("print this help");
    // Words CLI11 does not know are kept instead of thrown, and a line without a command is
    // accepted, so that parse() can look at both and word the problem itself.
    app_.allow_extras();
    app_.require_subcommand(0, 1);
    closing_ =
        "Exit status: 0 success, 1 a file refused, damaged or not written, 2 bad usage, 128 + N stopped by "
        "signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).";

    info_ = app_.add_subcommand("info", "what each picture holds (a BMP: what the module tells a host), or why it is refused");
    info_->allow_extras();
    info_->set_version_flag("--version", versionText, "print bmphost's version");
    CLI::Option* json = info_->add_flag("--json", info.json,
                                        "one JSON array, an object per file: the same fields, numbers as numbers, "
                                        "and for a refused file the code's name and the reason");
    CLI::Option* format = info_->add_option("--format", info.format,
                                            "one line a file from PATTERN, for scripts: " + formatEscapesText() +
                                                " (a refused file prints nothing, and is named on standard error)");
    format->type_name("PATTERN");
    // A CLI11 validator accepts by returning an empty string. No sentence is recorded for
    // --format, so problemOf passes on CLI11's message with formatProblem's reason in it. The
    // empty description matters: CLI11 would append any other to the type name, and valueShown
    // would print it after PATTERN.
    format->check(CLI::Validator([](std::string& value) { return formatProblem(value); }, "", "pattern"));
    exclude(json, format, "--json and --format exclude each other: give one", true);
    pathValue(info_->add_option("--module", info.modulePath, "the module to load (default: VORI7 beside bmphost, "
                                                             "or where it was installed with bmphost)"),
              "--module needs the path of the module");
    info_->add_option("files", info.files);
    details_[info_] =
        "Prints what each file holds, its kind told by its first bytes, as convert tells it: kind, width and "
        "height, depth and samples, compression, palette entries, resolution, frames, length, and the mode it "
        "opens as. A BMP is opened through the module, and shows what the module tells a host: also its "
        "platform, header size, row order and the offset of its pixel data. FILE - reads standard input. A file "
        "refused, by the module or by its kind's library, is named on standard error with the reason; the exit "
        "status is then 1.";
    // shownOptions copies the list as it stands, so the form is taken only after the command's
    // last option is declared.
    forms_[info_] = {{"", shownOptions(info_), {}, "FILE..."}};

    convert_ = app_.add_subcommand("convert", "converts BMP (always through the module), PNG, JPEG, GIF, TIFF, WebP and "
                                              "PNM pictures to BMP, PNG or PNM");
    convert_->allow_extras();
    convert_->set_version_flag("--version", versionText, "print bmphost's version");
    CLI::Option* quiet = convert_->add_flag("-q,--quiet", convert.quiet, "print nothing but errors");
    convert_->add_flag("-n,--no-clobber", convert.noClobber,
                       "leave an existing OUT alone, as cp -n does: it is not replaced, and its IN not converted");
    choice(convert_->add_option("--mode", convert.mode,
                                                    "the image's mode before it is saved (default: as IN opens); an "
                                                    "RGB image of at most 256 colours becomes indexed with --mode "
                                                    "indexed"),
                               {"bitmap", "gray", "indexed", "rgb"});
    range(convert_->add_option("--colors", convert.colours,
                               "an indexed image of at most so many colours, chosen by libimagequant for any picture "
                               "(default 256; 16 with --depth 4, 2 with --depth 1); a picture of no more colours "
                               "keeps them exactly"),
          2, 256);
    convert_->add_flag("--dither", convert.dither, "the same, with the colours dithered (Floyd-Steinberg)");
    pathValue(convert_->add_option("--module", convert.modulePath,
                                   "the module to load (default: VORI7 beside bmphost, or where it was installed "
                                   "with bmphost)"),
              "--module needs the path of the module");

    CLI::Option* to = choice(convert_->add_option("--to", convert.to, "the kind of file each IN becomes in DIR"),
                             {"bmp", "png", "pnm", "ppm", "pgm", "pbm"}, true);
    CLI::Option* jobs = range(convert_->add_option("-j,--jobs", convert.jobs,
                                                   "conversions at a time into DIR (default: the machine's cores)"),
                              1, maxJobs, " conversions at a time");
    to->group(batchGroup);
    jobs->group(batchGroup);

    CLI::Option* background = convert_->add_option("--background", convert.background,
                                                   "what transparent pixels of a PNG, GIF, TIFF, WebP or PAM IN "
                                                   "are composited over: #RRGGBB, white or black (default white)");
    background->type_name("COLOUR");
    // Neither a list of choices nor a range describes a colour, so the sentence is recorded by
    // hand; without it the user would get CLI11's own message.
    problems_[background] = "--background takes a colour: #RRGGBB, white or black";
    background->check(CLI::Validator(
        [](std::string& value) {
            Colour colour;
            return parseColourName(value, &colour) ? std::string() : std::string("not a colour");
        },
        "", "colour"));
    range(convert_->add_option("--png-level", convert.pngLevel,
                               "zlib's level for a PNG OUT (default " + std::to_string(defaultPngLevel) +
                                   "); bands of the image are compressed side by side"),
          0, 9)
        ->group(pngGroup);

    CLI::Option* os2 = convert_->add_flag("--os2", convert.os2, "an OS/2 file, 12-byte header");
    CLI::Option* windows = convert_->add_flag("--windows", convert.windows, "a Windows file, 40-byte header (the default)");
    CLI::Option* depth = choice(convert_->add_option("--depth", convert.depth,
                                                     "bits per pixel (default 24: as deep as the image needs)"),
                                {"1", "4", "8", "24"});
    CLI::Option* rle = convert_->add_flag("--rle", convert.rle, "RLE4 or RLE8 compression");
    CLI::Option* dialog =
        convert_->add_flag("--dialog", convert.dialog, "the module's own options dialog picks instead (Windows build)");
    for (CLI::Option* option : {os2, windows, depth, rle, dialog}) {
        option->group(bmpGroup);
    }
    // The two are declared one after the other in one group, which lets usageItems print them as
    // one item, [--os2|--windows]. The pairs with --dialog below are only refused together and
    // stay separate items.
    exclude(os2, windows, "--os2 and --windows exclude each other", true);
    for (CLI::Option* choiceMade : {os2, windows, depth, rle}) {
        exclude(dialog, choiceMade, "--dialog takes the choices from the dialog: leave out --os2, --windows, --depth and --rle");
    }
    convert_->add_option("files", convert.files);
    // A new option that concerns the batch as a whole belongs in this list, or every single
    // conversion would be given it too.
    notForEachFile_ = {to, jobs, quiet};

    details_[convert_] =
        "IN's kind is told by its first bytes: BMP (through the module), PNG, JPEG, GIF (its first frame), TIFF "
        "(its first page), WebP, or PNM of any flavour, PAM too; OUT's by its extension: .bmp (also .rle, .dib), "
        ".png, or .pbm, .pgm, .ppm, .pnm. A prefix forces the kind: bmp:, png:, pnm:, ppm:, pgm: or pbm:, and for "
        "IN also jpeg:, gif:, tiff:, webp: or pam: (png:picture.dat). IN - reads standard input; OUT KIND:- writes standard output (bmp:-) and prints "
        "no report. OUT may be null:, which decodes IN and discards it.\n"
        "A save goes to a temporary file beside OUT, which replaces OUT only when it succeeded; a symbolic link OUT "
        "keeps pointing at its file, which keeps its mode. After -- every argument is a file.\n"
        "With an existing folder DIR last and --to KIND, each IN becomes DIR/NAME.EXT, each converted by a bmphost "
        "process of its own; a file that fails stops no other.";
    // The single form leaves out the options of the folder form; the folder form names just --to,
    // as required, and -j, and its "[options]" stands for the rest.
    std::vector<const CLI::Option*> single;
    for (const CLI::Option* option : shownOptions(convert_)) {
        if (option->get_group() != batchGroup) {
            single.push_back(option);
        }
    }
    forms_[convert_] = {{"IN OUT", single, {}, "[--]"}, {"IN... DIR", {to, jobs}, {to}, "[options]"}};

    help_ = app_.add_subcommand("help", "");
    // An empty group hides the command from CLI11's own help. Extra words after it are not looked
    // at, since parse() answers `help` before it checks for unknown words.
    help_->group("");
    help_->allow_extras();
    help_->add_option("command", helpTopic_);
}

CLI::Option* CommandLine::choice(CLI::Option* option, const std::vector<std::string>& choices, bool ignoreCase) {
    values_[option].choices = choices;
    problems_[option] = spokenName(option) + " takes " + spokenList(choices);
    // The validator holds its own copy of `choices`, since it runs during parse(), when the list
    // the constructor passed is gone.
    option->check(CLI::Validator(
        [choices, ignoreCase](std::string& value) {
            for (const std::string& word : choices) {
                if (sameWord(value, word, ignoreCase)) {
                    // Stores the declared spelling: --to PNG becomes "png", both in the `convert`
                    // field and in the option's results.
                    value = word;
                    return std::string();
                }
            }
            return std::string("not one of its choices");
        },
        "", "choice"));
    return option;
}

CLI::Option* CommandLine::range(CLI::Option* option, int lowest, int highest, const std::string& unit) {
    values_[option].lowest = lowest;
    values_[option].highest = highest;
    problems_[option] = spokenName(option) + " takes " + std::to_string(lowest) + " to " + std::to_string(highest) + unit;
    option->check(CLI::Validator(
        [lowest, highest](std::string& value) {
            // Digits alone: no sign, no blanks, no fraction; four at most, so that the number fits.
            if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos) {
                return std::string("not a number");
            }
            const int number = std::stoi(value);
            return number >= lowest && number <= highest ? std::string() : std::string("out of range");
        },
        "", "range"));
    return option;
}

CLI::Option* CommandLine::pathValue(CLI::Option* option, const std::string& problem) {
    values_[option].path = true;
    problems_[option] = problem;
    option->type_name("PATH");
    // An empty path is refused because an empty modulePath already means that no module was named,
    // so `--module=` would pass unnoticed.
    option->check(CLI::Validator(
        [](std::string& value) { return value.empty() ? std::string("empty") : std::string(); }, "", "path"));
    return option;
}

// CLI11 may report the pair in either order, so the sentence is stored under both. `alternatives_`
// keeps only the order given, and usageItems looks it up with the earlier option first, so for
// alternatives `first` must be the one declared first.
void CommandLine::exclude(CLI::Option* first, CLI::Option* second, const std::string& problem, bool alternatives) {
    first->excludes(second);
    exclusions_[{first, second}] = problem;
    exclusions_[{second, first}] = problem;
    if (alternatives) {
        alternatives_.insert({first, second});
    }
}

// `help` is not in this list, so command("help") is null and the completion does not offer it.
std::vector<const CLI::App*> CommandLine::commands() const {
    return {info_, convert_};
}

const CLI::App* CommandLine::command(const std::string& name) const {
    for (const CLI::App* candidate : commands()) {
        if (candidate->get_name() == name) {
            return candidate;
        }
    }
    return nullptr;
}

std::vector<const CLI::Option*> CommandLine::shownOptions(const CLI::App* command) const {
    const CLI::App* shown = command == nullptr ? &app_ : command;
    // By group, the groups in the order they first appear; help and version end their group.
    std::vector<std::string> groups;
    std::vector<const CLI::Option*> declared;
    // CLI11 adds the help option when an app is created, so it would head the list; collecting
    // help and version apart moves them behind the other options of their group.
    std::vector<const CLI::Option*> helpAndVersion;
    for (const CLI::Option* option : shown->get_options()) {
        if (option->get_positional() || option->get_group().empty()) {
            continue;
        }
        if (std::find(groups.begin(), groups.end(), option->get_group()) == groups.end()) {
            groups.push_back(option->get_group());
        }
        const bool helpOrVersion = option == shown->get_help_ptr() || option->check_lname("version");
        (helpOrVersion ? helpAndVersion : declared).push_back(option);
    }
    std::vector<const CLI::Option*> options;
    for (const std::string& group : groups) {
        for (const std::vector<const CLI::Option*>* part : {&declared, &helpAndVersion}) {
            for (const CLI::Option* option : *part) {
                if (option->get_group() == group) {
                    options.push_back(option);
                }
            }
        }
    }
    return options;
}

// Filled for `info` and `convert` only: the null key that details() accepts has no forms, and at()
// throws for it.
const std::vector<UsageForm>& CommandLine::forms(const CLI::App* command) const {
    return forms_.at(command);
}

const std::string& CommandLine::details(const CLI::App* command) const {
    return details_.at(command);
}

ValueText CommandLine::valueOf(const CLI::Option* option) const {
    const auto found = values_.find(option);
    return found == values_.end() ? ValueText() : found->second;
}

// The first that applies wins: nothing for a flag, the choices as "1|4|8|24", the range as
// "2-256", then the text CLI11 holds, such as PATH.
std::string CommandLine::valueShown(const CLI::Option* option) const {
    if (isFlag(option)) {
        return std::string();
    }
    const ValueText value = valueOf(option);
    if (!value.choices.empty()) {
        std::string shown;
        for (const std::string& word : value.choices) {
            shown += (shown.empty() ? "" : "|") + word;
        }
        return shown;
    }
    if (value.highest > value.lowest) {
        return std::to_string(value.lowest) + "-" + std::to_string(value.highest);
    }
    return option->get_option_text().empty() ? option->get_type_name() : option->get_option_text();
}

std::string CommandLine::namesOf(const CLI::Option* option) {
    std::string names;
    for (const std::string& name : option->get_snames()) {
        names += (names.empty() ? "-" : ", -") + name;
    }
    for (const std::string& name : option->get_lnames()) {
        names += (names.empty() ? "--" : ", --") + name;
    }
    return names;
}

// Turns a form's options into items such as "[--mode bitmap|gray|indexed|rgb]" or, for a required
// one, "--to bmp|png|pnm|ppm|pgm|pbm".
std::vector<std::string> CommandLine::usageItems(const UsageForm& form) const {
    std::vector<std::string> items;
    for (size_t k = 0; k < form.options.size(); ++k) {
        const CLI::Option* option = form.options[k];
        if (option->check_lname("help") || option->check_lname("version")) {
            continue;
        }
        const std::string value = valueShown(option);
        std::string item = spokenName(option) + (value.empty() ? "" : " " + value);
        // Two options, one the other's alternative: one choice of the two.
        if (k + 1 < form.options.size() && alternatives_.count({option, form.options[k + 1]}) != 0) {
            // Steps the loop past the second of the two, so that it gets no item of its own.
            const CLI::Option* other = form.options[++k];
            const std::string otherValue = valueShown(other);
            item += "|" + spokenName(other) + (otherValue.empty() ? "" : " " + otherValue);
        }
        const bool required = std::find(form.required.begin(), form.required.end(), option) != form.required.end();
        items.push_back(required ? item : "[" + item + "]");
    }
    return items;
}

// Finds the recorded sentence by reading option names back out of CLI11's message. A leading
// "--depth:" is cut off at the blank, loses its colon, is looked up as --depth and gives "--depth
// takes 1, 4, 8 or 24". A message that names no option of the command is returned as it is.
std::string CommandLine::problemOf(const CLI::App* command, const CLI::ParseError& error) const {
    // CLI11 names the options a problem concerns in its message, the one at fault first.
    std::vector<const CLI::Option*> named;
    const std::string message = error.what();
    size_t start = 0;
    while (start < message.size()) {
        size_t end = message.find(' ', start);
        end = end == std::string::npos ? message.size() : end;
        std::string word = message.substr(start, end - start);
        while (!word.empty() && (word.back() == ':' || word.back() == ',')) {
            word.pop_back();
        }
        if (word.size() > 1 && word[0] == '-') {
            const CLI::Option* option = command->get_option_no_throw(word);
            if (option != nullptr) {
                named.push_back(option);
            }
        }
        start = end + 1;
    }
    // Tried first, because an option such as --depth also has a sentence of its own, which would
    // tell of its values instead of the conflict.
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr && named.size() >= 2) {
        const auto found = exclusions_.find({named[0], named[1]});
        if (found != exclusions_.end()) {
            return found->second;
        }
    }
    if (!named.empty()) {
        const auto found = problems_.find(named[0]);
        if (found != problems_.end()) {
            return found->second;
        }
        if (isFlag(named[0])) {
            return spokenName(named[0]) + " takes no value";
        }
    }
    return message;
}

// Rebuilds the options from what CLI11 parsed, in the order they were declared: "--depth 8 -n -j
// 4" gives "--no-clobber" and "--depth=8".
void CommandLine::addEachFileOptions() {
    for (const CLI::Option* option : convert_->get_options()) {
        const bool skipped = std::find(notForEachFile_.begin(), notForEachFile_.end(), option) != notForEachFile_.end();
        if (skipped || option->get_positional() || option->count() == 0 || option == convert_->get_help_ptr() ||
            option->check_lname("version")) {
            continue;
        }
        // Takes the first long name, so an option of `convert` that can reach this line needs one.
        const std::string name = "--" + option->get_lnames().front();
        if (!isFlag(option)) {
            // One argument joined by "=", so that a value starting with a dash is not read as an
            // option.
            convert.eachFileOptions.push_back(name + "=" + option->results().back());
        } else if (option->as<bool>()) {
            // A flag typed as --rle=false counts as given, but is not handed on.
            convert.eachFileOptions.push_back(name);
        }
    }
}

// The checks go from the outside in: what CLI11 threw, then `help`, then the command, then its
// options. Only when all pass are the files after "--" and the options for each file added.
ParsedCommandLine CommandLine::parse(const std::vector<std::string>& args) {
    ParsedCommandLine parsed;
    // "--" ends the options wherever it stands: what follows are files, whatever they look like.
    const auto end = std::find(args.begin(), args.end(), std::string("--"));
    // With "convert -- -a.bmp out.bmp" CLI11 sees only "convert", and `after_` holds "-a.bmp" and
    // "out.bmp". Without "--" it is empty; a second "--" is a file like any other.
    after_.assign(end == args.end() ? end : end + 1, args.end());
    std::vector<std::string> reversed(args.begin(), end);  // CLI11 takes them last first
    std::reverse(reversed.begin(), reversed.end());
    const CLI::App* parsedCommand = nullptr;
    // The calls for help and version are themselves kinds of CLI::ParseError, so their handlers
    // must stand before the general one, or asking for help would be told as a problem.
    try {
        app_.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        parsed.action = parseHelp;
    } catch (const CLI::CallForVersion&) {
        parsed.action = parseVersion;
    } catch (const CLI::ParseError& error) {
        parsed.action = parseProblem;
        // The app that was being parsed is chosen, since problemOf looks names up among the
        // options of the one it is given.
        parsedCommand = info_->parsed() ? info_ : convert_->parsed() ? convert_ : &app_;
        parsed.problem = problemOf(parsedCommand, error);
    }
    if (info_->parsed() || convert_->parsed()) {
        parsedCommand = info_->parsed() ? info_ : convert_;
        parsed.command = parsedCommand->get_name();
    }
    if (parsed.action != parseRun) {
        return parsed;
    }
    if (help_->parsed()) {
        parsed.action = parseHelp;
        // A topic that names no command, or no topic at all, leaves the command empty, as plain
        // --help does.
        parsed.command = command(helpTopic_) != nullptr ? helpTopic_ : std::string();
        return parsed;
    }
    const std::vector<std::string> unknownCommand = app_.remaining();
    // This must precede the use of parsedCommand below, which is null when no command was typed.
    // "bmphost -- a.bmp" has no command either, and is told "unknown command --".
    if (!unknownCommand.empty() || parsedCommand == nullptr) {
        parsed.action = parseProblem;
        parsed.problem = !unknownCommand.empty() ? "unknown command " + unknownCommand.front()
                         : end != args.end()     ? "unknown command --"
                                                 : "a command is needed: info or convert";
        return parsed;
    }
    // The positional `files` takes the plain words, so what remains here looked like an option
    // that CLI11 does not know.
    const std::vector<std::string> unknownOption = parsedCommand->remaining();
    if (!unknownOption.empty()) {
        parsed.action = parseProblem;
        parsed.problem = "unknown option " + unknownOption.front();
        return parsed;
    }
    std::vector<std::string>& files = parsedCommand == info_ ? info.files : convert.files;
    // Added behind the files CLI11 found, so the order typed is kept and the last name is still
    // OUT or DIR.
    files.insert(files.end(), after_.begin(), after_.end());
    if (parsedCommand == convert_) {
        addEachFileOptions();
    }
    return parsed;
}
