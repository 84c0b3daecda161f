/*
 * Gives tests their fixtures and reads results back. Pixel patterns become a Picture, encoders
 * turn it into PNG, PAM, PNM or BMP bytes in memory, and writeBytes puts those in a folder that
 * lives as long as its TempFolder object. Decoders go the other way, from a path to a Picture with
 * rows from the top, so input and output can be compared pixel by pixel. A second group polls the
 * folder or /proc to catch a save while it is under way. The only state shared between calls is
 * the counter behind the folder names.
 */
#include "CliFiles.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include "LoadedModule.h"

namespace {

// Separates folders made by one process, while the process id in the name separates processes
// running at once. It is a plain int, so folders have to be made from one thread at a time.
int folderCounter = 0;

// Callback for stb's PNG writer, with `context` pointing to the Bytes being filled. It appends
// rather than assigns, so output arriving in several pieces is joined in order.
void appendBytes(void* context, void* data, int size) {
    Bytes* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

}  // namespace

TempFolder::TempFolder() {
    const std::string name = "vori7-cli-" + std::to_string(getpid()) + "-" + std::to_string(folderCounter++);
    path_ = (std::filesystem::temp_directory_path() / name).string();
    // Process ids are reused, so a folder of this name may remain from a run that ended without
    // its destructor. Clearing it first makes the folder start empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The overload taking an error code does not report a failed removal by throwing, which in a
    // destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(const std::string& name) const {
    return (std::filesystem::path(path_) / name).string();
}

std::vector<std::string> TempFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so sorting lets callers compare the list
    // directly.
    std::sort(names.begin(), names.end());
    return names;
}

bool unnamedFileOpenIn(const TempFolder& folder, unsigned long processId) {
#if defined(_WIN32)
    (void)folder;
    (void)processId;
    return false;
#else
    // The system shows such a file as "FOLDER/#INODE (deleted)" among a process's files.
    const std::string prefix = folder.file("#");
    // An empty string stands for process id 0 and turns off the id filter below.
    const std::string only = processId == 0 ? std::string() : std::to_string(processId);
    // Processes may end during the scan, and those of other users may refuse a listing of their
    // files. With an error code, a directory that cannot be opened acts as an empty one instead of
    // throwing.
    std::error_code ignored;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = process.path().filename().string();
        // /proc also holds entries that are not processes, so only names made entirely of digits
        // pass.
        if (name.find_first_not_of("0123456789") != std::string::npos || (!only.empty() && name != only)) {
            continue;
        }
        for (const auto& open : std::filesystem::directory_iterator(process.path() / "fd", ignored)) {
            const std::string target = std::filesystem::read_symlink(open.path(), ignored).string();
            // Both parts are needed: the prefix ties the file to this folder, and the suffix tells
            // a file without a name from one whose name merely starts with #.
            if (target.compare(0, prefix.size(), prefix) == 0 && target.find(" (deleted)") != std::string::npos) {
                return true;
            }
        }
    }
    return false;
#endif
}

bool partialFileIn(const TempFolder& folder) {
    for (const std::string& name : folder.entries()) {
        if (name.find(".bmphost-partial") != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::vector<TemporaryFiles> temporaryFileWays() {
#if defined(_WIN32)
    return {{"named", true, {}}};
#else
    // The second entry carries the environment variable that a test must pass to the program it
    // starts; `named` then tells saveFileOpenIn which sign to look for.
    return {{"unnamed", false, {}}, {"named", true, {{"BMPHOST_NO_O_TMPFILE", "1"}}}};
#endif
}

bool saveFileOpenIn(const TempFolder& folder, unsigned long processId, const TemporaryFiles& way) {
    return way.named ? partialFileIn(folder) : unnamedFileOpenIn(folder, processId);
}

bool saveBeganIn(const TempFolder& folder, unsigned long processId, const TemporaryFiles& way) {
    // A steady clock keeps the limit at a minute even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!saveFileOpenIn(folder, processId, way)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // The pause is short because a save may be brief, and a file that comes and goes between
        // two checks is missed.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void writeBytes(const std::string& path, const Bytes& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

Bytes readBytes(const std::string& path) {
    // A file that cannot be opened gives empty Bytes, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

// `colours` must be at least 1, as it is used as a divisor. Green steps by 91, which is odd, so
// the first 256 colours all differ; red never falls below 40, so none is black. Index 1, for
// example, is 77, 91, 202.
Picture testPicture(int width, int height, int colours, bool gray) {
    std::vector<Rgb> palette;
    for (int i = 0; i < colours; ++i) {
        // Spreads the levels from 0 to 255: three colours give 0, 127 and 255. The max avoids
        // dividing by zero when there is one colour.
        const uint8_t level = static_cast<uint8_t>(i * 255 / std::max(colours - 1, 1));
        palette.push_back(gray ? Rgb{level, level, level}
                               : Rgb{static_cast<uint8_t>(40 + i * 37 % 200), static_cast<uint8_t>(i * 91 % 256),
                                     static_cast<uint8_t>(255 - i * 53 % 256)});
    }
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A run along the left half, single pixels of changing colour to the right.
            const int index = x < width / 2 ? y % colours : (x * 7 + y * 3) % colours;
            picture.pixels.push_back(palette[static_cast<size_t>(index)]);
        }
    }
    return picture;
}

Picture blackAndWhitePicture(int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Blocks of three pixels alternate and swap on each row, but the last column is always
            // black. At width 6, row 0 is three black, two white, one black; row 1 is three white,
            // three black.
            const uint8_t level = (x / 3 + y) % 2 == 0 || x == width - 1 ? 0 : 255;
            picture.pixels.push_back(Rgb{level, level, level});
        }
    }
    return picture;
}

Bytes pngOf(const Picture& picture, bool gray, bool alpha) {
    // Gives 1 to 4 channels, which stb reads as gray, gray with alpha, RGB and RGBA.
    const int channels = (gray ? 1 : 3) + (alpha ? 1 : 0);
    std::vector<uint8_t> samples;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const Rgb& c = picture.pixels[i];
        samples.push_back(c.r);
        if (!gray) {
            samples.push_back(c.g);
            samples.push_back(c.b);
        }
        if (alpha) {
            // Pixels are stored row by row, so an index below the width means the first row.
            samples.push_back(i < static_cast<size_t>(picture.width) ? 0 : 255);
        }
    }
    Bytes out;
    stbi_write_png_to_func(appendBytes, &out, picture.width, picture.height, channels, samples.data(),
                           picture.width * channels);
    return out;
}

Bytes pamOf(const Picture& picture) {
    std::ostringstream header;
    header << "P7\nWIDTH " << picture.width << "\nHEIGHT " << picture.height
           << "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n";
    const std::string text = header.str();
    Bytes out(text.begin(), text.end());
    for (const Rgb& c : picture.pixels) {
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    return out;
}

Bytes pnmOf(const Picture& picture, char form) {
    const bool plain = form <= '3';
    // Maps both families onto 1 for bits, 2 for gray and 3 for RGB: '2' and '5' both give 2.
    const int kind = plain ? form - '0' : form - '3';
    std::ostringstream header;
    // The comment line is valid PNM, but decodePnmFile does not skip comments, so it returns an
    // empty picture for files made here.
    header << 'P' << form << "\n# made by the tests\n" << picture.width << ' ' << picture.height << '\n';
    // Bitmaps have no maximum value in their header.
    if (kind != 1) {
        header << "255\n";
    }
    const std::string text = header.str();
    Bytes out(text.begin(), text.end());
    for (int y = 0; y < picture.height; ++y) {
        // Binary bitmap rows are padded to whole bytes, so 10 pixels take 2 bytes. Starting from
        // zeros for each row leaves the padding bits clear.
        std::vector<uint8_t> bits((picture.width + 7) / 8, 0);
        for (int x = 0; x < picture.width; ++x) {
            const Rgb& c = picture.pixels[static_cast<size_t>(y) * picture.width + x];
            std::vector<uint8_t> samples;
            if (kind == 1) {
                samples.push_back(c.r < 128 ? 1 : 0);
            } else if (kind == 2) {
                samples.push_back(c.r);
            } else {
                samples = {c.r, c.g, c.b};
            }
            for (uint8_t s : samples) {
                if (plain) {
                    const std::string number = std::to_string(s) + ' ';
                    out.insert(out.end(), number.begin(), number.end());
                } else if (kind == 1) {
                    // The leftmost pixel is the highest bit: x = 10 goes to byte 1, shifted left
                    // by 5.
                    bits[x / 8] = static_cast<uint8_t>(bits[x / 8] | s << (7 - x % 8));
                } else {
                    out.push_back(s);
                }
            }
        }
        if (!plain && kind == 1) {
            out.insert(out.end(), bits.begin(), bits.end());
        }
        if (plain) {
            out.push_back('\n');
        }
    }
    return out;
}

Picture decodePngFile(const std::string& path) {
    const Bytes file = readBytes(path);
    int width = 0;
    int height = 0;
    int channels = 0;
    // Asking for 3 channels makes stb expand gray to RGB and drop alpha, so transparency cannot be
    // checked through this function. `channels` receives the file's own count.
    stbi_uc* samples = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 3);
    Picture picture;
    if (samples == nullptr) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    for (int i = 0; i < width * height; ++i) {
        picture.pixels.push_back(Rgb{samples[3 * i], samples[3 * i + 1], samples[3 * i + 2]});
    }
    stbi_image_free(samples);
    return picture;
}

Picture decodePnmFile(const std::string& path) {
    const Bytes file = readBytes(path);
    std::string text(file.begin(), file.end());
    std::istringstream in(text);
    std::string magic;
    int width = 0;
    int height = 0;
    int maxval = 1;
    in >> magic >> width >> height;
    if (magic != "P4") {
        in >> maxval;
    }
    // Exactly one whitespace byte separates the header from the samples. Skipping more could
    // swallow samples that happen to look like whitespace.
    in.get();
    Picture picture;
    const size_t start = static_cast<size_t>(in.tellg());
    const int samples = magic == "P6" ? 3 : 1;
    const size_t rowBytes = magic == "P4" ? static_cast<size_t>(width + 7) / 8 : static_cast<size_t>(width) * samples;
    // The size must match exactly, so both truncated files and files with trailing bytes are
    // turned down before any row is read. For P4, `maxval` still has its initial 1.
    if (!in || maxval != (magic == "P4" ? 1 : 255) || file.size() != start + rowBytes * height) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = file.data() + start + rowBytes * y;
        for (int x = 0; x < width; ++x) {
            if (magic == "P4") {
                // A set bit means black in a bitmap, the reverse of a brightness level.
                const uint8_t level = (row[x / 8] >> (7 - x % 8) & 1) != 0 ? 0 : 255;
                picture.pixels.push_back(Rgb{level, level, level});
            } else if (magic == "P5") {
                picture.pixels.push_back(Rgb{row[x], row[x], row[x]});
            } else {
                picture.pixels.push_back(Rgb{row[3 * x], row[3 * x + 1], row[3 * x + 2]});
            }
        }
    }
    return picture;
}

Picture decodeBmpFile(const std::string& path) {
    TestHost host(loadedEntryPoint());
    const TestHost::ReadOutcome read = host.readFile(path);
    Picture picture;
    if (read.result != 0) {
        return picture;
    }
    picture.width = read.image.cols;
    picture.height = read.image.rows;
    picture.pixels = hostColours(read.image);
    return picture;
}

Picture decodeFileByKind(const std::string& path) {
    // The path needs at least four characters, or substr throws. The comparison is case-sensitive.
    const std::string extension = path.substr(path.size() - 4);
    if (extension == ".bmp") {
        return decodeBmpFile(path);
    }
    return extension == ".png" ? decodePngFile(path) : decodePnmFile(path);
}

Bytes bmpOf(const Picture& picture, int depth, uint32_t headerSize, uint32_t compression, int32_t pixelsPerMetre,
            bool topDown) {
    FileImage image;
    image.depth = depth;
    image.width = picture.width;
    image.height = picture.height;
    // Maps each packed colour to its palette index, numbered by first appearance: red, blue, red
    // gives a palette of two and pixels 0, 1, 0. Nothing here limits the palette, so the picture
    // must have no more colours than `depth` can index.
    std::map<uint32_t, uint32_t> indexOf;
    for (const Rgb& c : picture.pixels) {
        const uint32_t packed = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
        if (depth == 24) {
            image.pixels.push_back(packed);
            continue;
        }
        auto found = indexOf.find(packed);
        if (found == indexOf.end()) {
            found = indexOf.emplace(packed, static_cast<uint32_t>(image.palette.size())).first;
            image.palette.push_back(c);
        }
        image.pixels.push_back(found->second);
    }
    Bytes file = makeImageFile(image, headerSize, topDown, compression);
    // The two resolution fields lie 24 and 28 bytes into a 40-byte header that follows the 14-byte
    // file header. A 12-byte header ends at offset 26, so writing there would overwrite palette or
    // pixel data.
    if (pixelsPerMetre != 0 && headerSize >= 40) {
        putDword(file, 38, static_cast<uint32_t>(pixelsPerMetre));
        putDword(file, 42, static_cast<uint32_t>(pixelsPerMetre));
    }
    return file;
}

BmpKind bmpKindOf(const Bytes& file) {
    BmpKind kind = {0, 0, 0};
    // The last field read covers bytes 30 to 33. Shorter input yields all zeros.
    if (file.size() < 34) {
        return kind;
    }
    auto field = [&](size_t at, int bytes) {
        uint32_t value = 0;
        // BMP fields are little-endian, so bytes are taken from the last to the first: 28 00 00 00
        // in hex gives 40.
        for (int i = bytes - 1; i >= 0; --i) {
            value = value << 8 | file[at + i];
        }
        return value;
    };
    kind.headerSize = field(14, 4);
    // The 12-byte header has 16-bit sizes, which puts the depth at 24, and it has no compression
    // field, so that stays 0.
    if (kind.headerSize == 12) {
        kind.depth = static_cast<uint16_t>(field(24, 2));
    } else {
        kind.depth = static_cast<uint16_t>(field(28, 2));
        kind.compression = field(30, 4);
    }
    return kind;
}

std::string reportValue(const std::string& report, const std::string& label) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find_first_not_of(' ');
        // The label must come first on the line and be followed by a space, so "estimate" does not
        // match "estimated". The first matching line wins.
        if (at != std::string::npos && line.compare(at, label.size() + 1, label + " ") == 0) {
            const size_t value = line.find_first_not_of(' ', at + label.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return std::string();
}

// Blank lines inside the output are kept, but a final newline adds no extra entry: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> linesOf(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}
