// The file a save replaces or writes into, and the temporary file it is written to first.
// A regular OUT is replaced: the temporary file lies beside it, so that one rename replaces
// it, and only a save that succeeded renames it. OUT given as a symbolic link keeps pointing
// where it did: the file at the end of its links is the one replaced. An existing file keeps
// its mode bits, and its owner and group where the user may set them; a hard link to it is
// split from it, as by any save through a rename. Any other OUT that exists (a device, a FIFO,
// a socket, standard output or a /dev/fd path) is opened for writing and written into once the
// temporary file, then in the system's folder for them, is whole; it is never replaced.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "process/UnnamedFiles.h"

struct SaveTarget {
    std::string path;          // the file replaced: OUT, or where its links lead; or OUT as named
    bool existed = false;
    bool intoStream = false;   // written into, never replaced
    std::FILE* stream = nullptr;  // then the open OUT (standard output's own stream for KIND:-)
    bool ownsStream = false;
    unsigned mode = 0;         // an existing file's mode bits, owner and group
    long owner = -1;
    long group = -1;
    bool keepExisting = false;  // --no-clobber: a file found at `path` when renaming stays
    UnnamedFile temporary;

    SaveTarget() = default;
    ~SaveTarget();
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;
};

// Resolves OUT (standard output for `toStandardOutput`), opens it when it is written into,
// and creates the empty temporary file. False with the sentence when OUT is a folder, a file
// the user may not write, cannot be opened for writing, or no file can be created for it (the
// system's reason); nothing is left behind then. An interrupt while OUT is opened (a FIFO's
// open waits for a reader) returns false with an empty problem.
bool prepareSaveTarget(const std::string& out, bool toStandardOutput, SaveTarget* target, std::string* problem);

// Replaces OUT with the temporary file (with keepExisting, only where no file is), which first takes the existing file's mode, owner and
// group, or copies the temporary file into OUT. No interrupt can come between the last look at
// one and the rename: an interrupt seen before it leaves both files alone and returns false
// with an empty problem. The bytes written are stored in `length`.
bool commitSaveTarget(SaveTarget* target, int64_t* length, std::string* problem);
