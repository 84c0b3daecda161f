// Files read and written whole, and the temporary file a save goes to: it lies beside the file
// it will replace, so that one rename replaces it, and only a save that succeeded renames it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// False with the system's reason when the file cannot be read.
bool readWholeFile(const std::string& path, Bytes* content, std::string* error);
bool writeWholeFile(const std::string& path, const Bytes& content, std::string* error);
// At most `count` bytes from the start of the file; false with the system's reason.
bool readFileHead(const std::string& path, size_t count, Bytes* head, std::string* error);
// The file's length in bytes, or -1.
int64_t fileLength(const std::string& path);

// A name in the folder of `path` that no other bmphost run uses.
std::string temporaryPathBeside(const std::string& path);
// Moves the temporary file over `path`, replacing it; false with the reason.
bool replaceFile(const std::string& temporary, const std::string& path, std::string* error);
void removeFile(const std::string& path);
