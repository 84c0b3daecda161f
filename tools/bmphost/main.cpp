// bmphost: opens and saves images through the module, the way a host does.
#include <cstdio>
#include <string>
#include <vector>

#include "commandline/CommandLine.h"
#include "commandline/Usage.h"
#include "commands/Commands.h"
#include "process/ExitStatus.h"
#include "process/Interrupt.h"
#include "process/Report.h"

int main(int argc, char** argv) {
    // Installed before anything else, so that an interrupt is handled from the start of the work.
    installInterruptHandler();
    CommandLine line;
    const ParsedCommandLine parsed = line.parse(std::vector<std::string>(argv + 1, argv + argc));
    // Help, version and a usage problem end the program here; only parseRun goes on past the
    // switch.
    switch (parsed.action) {
        case parseHelp:
            std::fputs(helpText(line, parsed.command).c_str(), stdout);
            return exitSuccess;
        case parseVersion:
            printVersion();
            return exitSuccess;
        case parseProblem:
            return usageError(parsed.command, parsed.problem);
        case parseRun:
            break;
    }
    // Every command other than "info" runs as a conversion. The command's status passes through
    // endStandardOutput, whose answer becomes the exit status.
    return endStandardOutput(parsed.command == "info" ? runInfo(line.info) : runConvert(line.convert));
}
