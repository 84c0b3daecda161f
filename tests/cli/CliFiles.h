// Files for the tests of bmphost as a process: a fresh folder per test, pictures written as
// PNG, PNM and BMP fixtures, and outputs read back independently of bmphost (PNG through stb,
// PNM by hand, BMP through the loaded module).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "BmpFiles.h"
#include "RunProgram.h"
#include "TempFile.h"

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const;
    // The names in the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

// Whether the process (any process, for 0) holds open a file in the folder that no name
// reaches, as a save under way does (natively; always false on Windows).
bool unnamedFileOpenIn(const TempFolder& folder, unsigned long processId = 0);
// Whether a save's partial file (OUT.PID.bmphost-partial) is in the folder.
bool partialFileIn(const TempFolder& folder);

// How bmphost makes its temporary files: natively unnamed (O_TMPFILE) or, through the hook
// BMPHOST_NO_O_TMPFILE, as on a file system without it, where a save's file is named
// OUT.PID.bmphost-partial from the start and scratch files are unlinked once made. Windows
// names them all, held for deletion.
struct TemporaryFiles {
    const char* name;
    bool named;  // a save's file has a name while it fills
    Environment environment;
};
// Both ways natively, the one way on Windows.
std::vector<TemporaryFiles> temporaryFileWays();
inline void PrintTo(const TemporaryFiles& way, std::ostream* out) {
    *out << way.name;
}
// Whether the process holds its save's file open in the folder, the way `way` makes it.
bool saveFileOpenIn(const TempFolder& folder, unsigned long processId, const TemporaryFiles& way);
// Waits up to a minute for the process to open its save's file; whether it did.
bool saveBeganIn(const TempFolder& folder, unsigned long processId, const TemporaryFiles& way);

void writeBytes(const std::string& path, const Bytes& content);
Bytes readBytes(const std::string& path);
bool fileExists(const std::string& path);

// A picture as its colours, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};

// Runs of colours and single pixels of `colours` distinct colours; `gray` makes them levels.
Picture testPicture(int width, int height, int colours, bool gray = false);
// Black and white only.
Picture blackAndWhitePicture(int width, int height);

// PNG: RGB, or gray (from the red samples) with `gray`; with `alpha` a fourth sample 0 on
// every pixel of the first row, the rest opaque.
Bytes pngOf(const Picture& picture, bool gray = false, bool alpha = false);
// 'P1' to 'P6' as asked; PBM black where the red sample is below 128, gray from red.
Bytes pnmOf(const Picture& picture, char form);
// PAM (P7) of the RGB tuple type.
Bytes pamOf(const Picture& picture);

// Outputs read back; an empty picture when the file is not what was expected.
Picture decodePngFile(const std::string& path);
Picture decodePnmFile(const std::string& path);  // binary forms P4, P5, P6
Picture decodeBmpFile(const std::string& path);  // through the loaded module
// One of the three by the file's extension: .bmp, .png, or else PNM.
Picture decodeFileByKind(const std::string& path);

// A BMP picture file by hand: `depth` 1, 4, 8 (palette of the picture's colours) or 24.
Bytes bmpOf(const Picture& picture, int depth, uint32_t headerSize = 40, uint32_t compression = 0,
            int32_t pixelsPerMetre = 0, bool topDown = false);

// Fields of a BMP file's headers: the image header's size, depth and compression.
struct BmpKind {
    uint32_t headerSize;
    uint16_t depth;
    uint32_t compression;
};
BmpKind bmpKindOf(const Bytes& file);

// The lines of a program's output, without their ends.
std::vector<std::string> linesOf(const std::string& out);

// The value after `label` on a line of bmphost's report ("  estimate   1382 bytes").
std::string reportValue(const std::string& report, const std::string& label);
