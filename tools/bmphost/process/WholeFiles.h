// What bmphost asks of a path: its first bytes, its length, whether it is a folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

typedef std::vector<uint8_t> Bytes;

// The file as a C stream, "rb", "wb" or "w+b" as fopen takes them. On Windows it is opened
// shared for deletion, which bmphost's temporary files are held for (UnnamedFiles.h), and
// which fopen does not share.
std::FILE* openFileShared(const std::string& path, const char* mode);
// The same as a descriptor of the C runtime; -1 with errno.
int openDescriptorShared(const std::string& path, const char* mode);
// At most `count` bytes from the start of the file; false with the system's reason.
bool readFileHead(const std::string& path, size_t count, Bytes* head, std::string* error);
// The file's length in bytes, or -1.
int64_t fileLength(const std::string& path);

// Whether the path names a folder (or a link to one).
bool isDirectory(const std::string& path);
// Whether the path names a regular file (or a link to one).
bool isRegularFile(const std::string& path);
// The last part of the path: the file's own name.
std::string baseName(const std::string& path);
