// Files that no name reaches while they fill, so that however bmphost ends (SIGKILL and a
// resource limit included) the system removes them and nothing is left behind. Natively a
// file made with O_TMPFILE in the folder, read and written through its /proc/self/fd path and
// given a name only once it is whole. Where the folder's file system has no O_TMPFILE, a
// scratch file is named for the moment of its creation and unlinked at once, and a save's
// file is named from the start (OUT.PID.bmphost-partial) and removed on every failure. On
// Windows, which has no unnamed files, each is named in its folder and held for deletion when
// its last handle closes (FILE_FLAG_DELETE_ON_CLOSE), which the system does however bmphost
// ends; a save's file is given a second name by a hard link at the end, which its deletion
// leaves, and that name is moved over OUT.
//
// One environment variable is a test hook, read nowhere else:
//   BMPHOST_NO_O_TMPFILE=1   natively, every O_TMPFILE open fails as on a file system without
//                            it (EOPNOTSUPP), so that the named files are made instead
#pragma once

#include <cstdint>
#include <string>

class UnnamedFile {
public:
    UnnamedFile() = default;
    ~UnnamedFile();  // closes it: a file never placed is gone
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    // A scratch file in `folder`, or in the system's folder for temporary files (TMPDIR, else
    // /tmp) when it is empty, read and written by bmphost alone. False with the sentence.
    bool createScratch(const std::string& folder, std::string* problem);
    // A file beside `target`, which placeAt may later move over it, created with `mode`
    // (before the umask). False with the system's reason.
    bool createBeside(const std::string& target, unsigned mode, std::string* problem);

    // The path that readers and writers open; it reaches the file while it is open.
    const std::string& path() const { return path_; }
    // The folder it lies in, where scratch files of the same save go.
    const std::string& folder() const { return folder_; }
    // Its length now, or -1.
    int64_t length() const;

    // The mode bits, owner and group of the file it replaces; false with the system's reason
    // when the mode cannot be given (owner and group are kept where the user may set them).
    bool takeOwnership(unsigned mode, long owner, long group, std::string* problem);
    // Names the file `target` by one rename, which replaces what is there only with `replace`
    // (without it, a file at `target` stays and the rename fails). False with the system's
    // reason, the target left as it was and nothing named left behind.
    bool placeAt(const std::string& target, bool replace, std::string* problem);

private:
#if defined(_WIN32)
    bool openHeld(const std::string& name);
    void* handle_ = nullptr;
#endif
    int descriptor_ = -1;
    std::string path_;
    std::string folder_;
    std::string named_;  // the name a save's file has from the start, where it cannot be unnamed
};
