/*
 * Converts a list of INs into one folder by running one child bmphost per file. The output paths
 * are worked out and checked for clashes before a child starts. After that a loop fills the free
 * job slots, waits for one child to end, and counts its file as converted or failed. An IN's index
 * in request.ins ties the parts together: it finds the output path, numbers the child at its
 * start, and comes back from waitAny.
 */
#include "commands/ConvertMany.h"

#include <algorithm>
#include <map>
#include <thread>

#include "commandline/Usage.h"
#include "commands/ConvertSteps.h"
#include "process/ChildProcesses.h"
#include "process/ExitStatus.h"
#include "process/Interrupt.h"
#include "process/Report.h"
#include "process/WholeFiles.h"

namespace {

// DIR/NAME.EXT for IN: IN's own name without its extension, in the folder.
std::string outputFor(const std::string& in, const ConvertRequest& request) {
    std::string path;
    // A kind prefix is dropped before the name is taken: png:pics/a.dat into the folder out as BMP
    // becomes out/a.bmp.
    std::string name = baseName(kindPrefixOf(in, &path) == fileUnknown ? in : path);
    // Only the last extension goes, and a dot in first place is part of the name: a.b.png keeps
    // a.b, and .cover stays whole.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    // back() needs a folder that is not empty; convertsMany is true only for a request that has
    // one.
    const char last = request.folder.back();
    const bool separated = last == '/' || last == '\\';
    return request.folder + (separated ? "" : "/") + name + extensionOf(request.toKind);
}

// The options IN's conversion takes: --background only for an IN that may be transparent (by
// its prefix, the first bytes of a regular file, or else its name), as any other kind refuses
// it.
std::vector<std::string> optionsFor(const std::string& in, const ConvertRequest& request) {
    if (!request.backgroundGiven) {
        return request.eachOptions;
    }
    std::string path;
    FileKind kind = kindPrefixOf(in, &path);
    if (kind == fileUnknown) {
        Bytes head;
        std::string error;
        // The regular file test comes first, as bytes read here from a pipe would be lost to the
        // child. The name decides only when the content could not be read or told nothing.
        if (!isRegularFile(in) || !readFileHead(in, kindHeadBytes, &head, &error) ||
            (kind = kindOfContent(head)) == fileUnknown) {
            kind = fileKindOf(in);
        }
    }
    if (mayBeTransparent(kind)) {
        return request.eachOptions;
    }
    std::vector<std::string> options;
    for (size_t k = 0; k < request.eachOptions.size(); ++k) {
        const std::string& option = request.eachOptions[k];
        // The option comes in two forms: "--background" "red" is two items, so its value is
        // stepped over too, while "--background=red" is one, matched by its first 13 characters.
        if (option == "--background") {
            ++k;  // and its value
        } else if (option.compare(0, 13, "--background=") != 0) {
            options.push_back(option);
        }
    }
    return options;
}

int jobsFor(const ConvertRequest& request) {
    if (request.jobs > 0) {
        return request.jobs;
    }
    // hardware_concurrency may return 0 when the number is not known, which becomes one job. The
    // cap applies here only, not to a number given in the request.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores < 1 ? 1 : cores > maxJobs ? maxJobs : cores;
}

}  // namespace

int convertMany(const ConvertRequest& request) {
    std::vector<std::string> outs;
    std::map<std::string, size_t> writer;
    for (size_t k = 0; k < request.ins.size(); ++k) {
        outs.push_back(outputFor(request.ins[k], request));
        // emplace leaves an earlier entry in place and points at it, so both INs can be named:
        // a/x.png and b/x.gif would clash on x.bmp.
        const auto taken = writer.emplace(outs.back(), k);
        if (!taken.second) {
            return usageError("convert", request.ins[taken.first->second] + " and " + request.ins[k] +
                                             " would both be written to " + outs.back());
        }
    }
    // No more at a time than there are files.
    const int jobs = std::min(jobsFor(request), static_cast<int>(request.ins.size()));
    ChildProcesses children;
    size_t next = 0;
    int converted = 0;
    int failed = 0;
    int skipped = 0;
    while (next < request.ins.size() || children.running() > 0) {
        while (next < request.ins.size() && children.running() < static_cast<size_t>(jobs) && !interruptRequested()) {
            if (keptByNoClobber(request, outs[next])) {
                reportKept(request.ins[next], outs[next]);
                ++skipped;
                ++next;
                continue;
            }
            // The "--" ends the options, so an IN that begins with a dash is still taken as a
            // file. IN keeps its prefix for the child to read.
            std::vector<std::string> args = {bmphostProgram(), "convert", "--quiet"};
            const std::vector<std::string> options = optionsFor(request.ins[next], request);
            args.insert(args.end(), options.begin(), options.end());
            args.insert(args.end(), {"--", request.ins[next], outs[next]});
            std::string problem;
            // A file whose child did not start is counted and passed over, so the loop cannot try
            // it for ever.
            if (!children.start(args, static_cast<int>(next), &problem)) {
                fileError(request.ins[next], problem);
                report("%s: failed (not started)\n", request.ins[next].c_str());
                ++failed;
            }
            ++next;
        }
        // Reached too when the last starts failed or an interrupt held back the rest; waitAny
        // would have no child to wait for.
        if (children.running() == 0) {
            break;  // the files left were all skipped
        }
        int number = 0;
        int status = 0;
        if (!children.waitAny(&number, &status)) {
            // Interrupted, or the system cannot wait on them: the children are waited for on
            // the way out.
            if (interruptRequested()) {
                // The status is 128 + N, so 130 passes signal 2 on to the children.
                children.interruptAll(interruptedStatus() - 128);
            }
            break;
        }
        // Children end in any order, so the number and not next tells which file this was.
        const size_t k = static_cast<size_t>(number);
        if (status == exitSuccess) {
            ++converted;
            report("%s -> %s\n", request.ins[k].c_str(), outs[k].c_str());
        } else {
            ++failed;
            report("%s: failed (exit status %d)\n", request.ins[k].c_str(), status);
        }
        // Each line shows at once, even when stdout is a pipe and would be buffered.
        std::fflush(stdout);
    }
    if (interruptRequested()) {
        tellInterrupted(request.folder, "cancelled; the files not yet converted were left alone");
        return interruptedStatus();
    }
    // What no counter holds: children whose end was not seen, and files not started once waiting
    // failed. Of 10 INs with 6 converted, 1 failed and 2 skipped, 1 is unknown.
    const int unknown = static_cast<int>(request.ins.size()) - converted - failed - skipped;
    if (unknown > 0) {
        fileError(request.folder, std::to_string(unknown) + " conversions could not be waited for: counted as failed");
        failed += unknown;
    }
    if (request.noClobber) {
        report("%d converted, %d skipped, %d failed, %d at a time\n", converted, skipped, failed, jobs);
    } else {
        report("%d converted, %d failed, %d at a time\n", converted, failed, jobs);
    }
    return failed == 0 ? int(exitSuccess) : int(exitFailed);
}
