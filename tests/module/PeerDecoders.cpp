/*
 * Starts Python and convert through the shell and collects their decoded pixels from raw RGB files
 * written beside the inputs. Both public functions return one result per path, in the order of the
 * paths, and put a decoder's refusal in that result's error. Pillow reports file by file, so one
 * run is enough; a convert run counts as a whole, so a failed one is repeated on smaller and
 * smaller halves.
 */
#include "PeerDecoders.h"

#if !defined(_WIN32)

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "TempFile.h"

namespace {

// The Debian packages of both peers belong to the system's own programs.
const char pythonProgram[] = "/usr/bin/python3";
const char convertProgram[] = "/usr/bin/convert";

// Writes, for every path on the list, its pixels as "<path>.pil.rgb" and its size, or the
// error, as one line of the report.
const char pillowScript[] = R"(import sys
from PIL import Image
paths = open(sys.argv[1]).read().split('\n')
with open(sys.argv[2], 'w') as report:
    for path in paths:
        if not path:
            continue
        try:
            with Image.open(path) as image:
                rgb = image.convert('RGB')
                open(path + '.pil.rgb', 'wb').write(rgb.tobytes())
                report.write('ok %d %d\n' % rgb.size)
        except Exception as error:
            report.write('error %s\n' % str(error).replace('\n', ' '))
)";

// The text must hold no single quote itself: it is not escaped and would end the shell word early.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

}  // namespace

std::vector<PeerPixels> decodeWithPillow(const std::vector<std::string>& paths) {
    TempFile script(".py");
    TempFile list(".txt");
    TempFile report(".txt");
    script.write(Bytes(pillowScript, pillowScript + sizeof pillowScript - 1));
    std::string names;
    for (const std::string& path : paths) {
        names += path + "\n";
    }
    list.write(Bytes(names.begin(), names.end()));
    const std::string command = std::string(pythonProgram) + " " + quoted(script.path()) + " " + quoted(list.path()) +
                                " " + quoted(report.path());
    std::vector<PeerPixels> results(paths.size());
    // The script catches the errors of single files, so a non-zero status means that the run as a
    // whole broke down.
    if (std::system(command.c_str()) != 0) {
        for (PeerPixels& result : results) {
            result.error = "Pillow did not run";
        }
        return results;
    }
    const Bytes reported = report.read();
    std::istringstream lines(std::string(reported.begin(), reported.end()));
    // Line i belongs to paths[i], because the script writes one line per path and turns line
    // breaks in an error text into spaces. It skips empty paths, so an empty one would shift the
    // lines after it.
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string line;
        std::getline(lines, line);
        std::istringstream fields(line);
        std::string status;
        fields >> status;
        PeerPixels& result = results[i];
        if (status != "ok") {
            result.error = "Pillow: " + line;
            continue;
        }
        fields >> result.width >> result.height;
        const std::string pixels = paths[i] + ".pil.rgb";
        result.rgb = readFileBytes(pixels);
        std::remove(pixels.c_str());
        result.decoded = true;
    }
    return results;
}

namespace {

// Runs a command and gives its exit status, with what it printed in messages.
int runCommand(const std::string& command, std::string* messages) {
    FILE* output = popen((command + " 2>&1").c_str(), "r");
    if (output == nullptr) {
        return -1;
    }
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, output) != nullptr) {
        *messages += chunk;
    }
    return pclose(output);
}

// Raw RGB data carries no header, so width and height stay 0 here.
PeerPixels takePixels(const std::string& pixels) {
    PeerPixels result;
    result.rgb = readFileBytes(pixels);
    std::remove(pixels.c_str());
    result.decoded = true;
    return result;
}

}  // namespace

namespace {

// Decodes paths[first] to paths[end - 1] in one run, each image to a file of its own; a run
// that fails on some file is split in halves until the refused files stand alone.
void decodeBatchWithImageMagick(const std::vector<std::string>& paths, size_t first, size_t end,
                                std::vector<PeerPixels>* results) {
    std::string command = convertProgram;
    for (size_t i = first; i < end; ++i) {
        command += " " + quoted(paths[i]);
    }
    const std::string prefix = paths[first] + ".im-";
    std::string messages;
    // With +adjoin and %d, image k of the run goes to prefix + k + ".rgb", counted from 0, one
    // byte per sample.
    const bool decoded = runCommand(command + " +adjoin -depth 8 rgb:" + quoted(prefix + "%d.rgb"), &messages) == 0;
    for (size_t i = first; i < end; ++i) {
        const std::string pixels = prefix + std::to_string(i - first) + ".rgb";
        if (decoded) {
            (*results)[i] = takePixels(pixels);
        } else {
            // A failed run may have written some images. They are removed before the halves run,
            // because the first half uses the same prefix again.
            std::remove(pixels.c_str());
        }
    }
    if (decoded) {
        return;
    }
    if (end - first == 1) {
        (*results)[first].error = "ImageMagick: " + messages;
        return;
    }
    // Neither half is empty: first 2 and end 7 give middle 4, so files 2 and 3 go first, then 4 to
    // 6.
    const size_t middle = first + (end - first) / 2;
    decodeBatchWithImageMagick(paths, first, middle, results);
    decodeBatchWithImageMagick(paths, middle, end, results);
}

}  // namespace

std::vector<PeerPixels> decodeWithImageMagick(const std::vector<std::string>& paths) {
    std::vector<PeerPixels> results(paths.size());
    // The batch function reads paths[first] straight away, so it must not get an empty range.
    if (!paths.empty()) {
        decodeBatchWithImageMagick(paths, 0, paths.size(), &results);
    }
    return results;
}

#endif
