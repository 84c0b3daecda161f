// The file a save replaces and the temporary file it is written to first. The temporary file
// lies beside the file it replaces, so that one rename replaces it, and only a save that
// succeeded renames it. OUT given as a symbolic link keeps pointing where it did: the file
// at the end of its links is the one replaced. An existing file keeps its mode bits, and its
// owner and group where the user may set them; a hard link to it is split from it, as by
// any save through a rename.
#pragma once

#include <string>

struct SaveTarget {
    std::string path;       // the file replaced: OUT, or where its links lead
    std::string temporary;  // OUT's temporary file, beside `path`
    bool existed = false;
    unsigned mode = 0;      // an existing file's mode bits, owner and group
    long owner = -1;
    long group = -1;
    bool keepExisting = false;  // --no-clobber: a file found at `path` when renaming stays
};

// Resolves OUT and creates its empty temporary file. False with the sentence when OUT is a
// folder, a file the user may not write, or no file can be created beside it (the system's
// reason); nothing is left behind then.
bool prepareSaveTarget(const std::string& out, SaveTarget* target, std::string* problem);

// Gives the temporary file the existing file's mode, owner and group, and renames it over
// the file (with keepExisting, only when there is none). No interrupt can come between the last look at one and the rename: an interrupt
// seen before it leaves both files alone and returns false with an empty problem.
bool commitSaveTarget(const SaveTarget& target, std::string* problem);

// Removes the temporary file, if it is still there.
void abandonSaveTarget(const SaveTarget& target);
