// bmphost: opens and saves images through the module, the way a host does.
#include <string>
#include <vector>

#include "Commands.h"
#include "ExitStatus.h"
#include "Interrupt.h"
#include "Report.h"
#include "TestHost.h"
#include "Usage.h"

std::string modulePathOr(const std::string& path) {
    return path.empty() ? defaultModulePath() : path;
}

int main(int argc, char** argv) {
    installInterruptHandler();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usageError("", "a command is needed: info or convert");
    }
    const std::string command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        printMainHelp();
        return exitSuccess;
    }
    if (command == "--version") {
        printVersion();
        return exitSuccess;
    }
    if (command == "info") {
        return endStandardOutput(runInfo(rest));
    }
    if (command == "convert") {
        return endStandardOutput(runConvert(rest));
    }
    return usageError("", "unknown command " + command);
}
