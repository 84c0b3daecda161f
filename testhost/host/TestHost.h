// A real host written for testing the module: it owns a parameter block, implements every
// callback and table, opens real files and passes their handles, drives the phase families in
// the order a host calls them, injects faults, and accounts for handles, buffers, locks and
// progress.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "HostImage.h"
#include "ModuleLibrary.h"
#include "base/HostInterface.h"

struct StripeLayout;

// How the area's rows move between the stripe buffer and the host's image (StripeCopy.h).
struct StripeMoves {
    void (*toImage)(const StripeLayout& layout, const uint8_t* pixels, HostImage* image);
    void (*fromImage)(const StripeLayout& layout, const HostImage& image, uint8_t* pixels);
};

// Results the host itself gives a family or a descriptor operation, apart from every module code.
enum HostResult : int16_t {
    hostOpenFailed = -30901,        // the family's file could not be opened
    hostRunaway = -30902,           // continue calls went on past one per row and were stopped
    hostDescriptorMisuse = -30903,  // unknown token, no current key, or a value of the other type
    hostBandRefused = -30904,       // the band hook took no more rows
};

// One item of a descriptor: an enumerated value (a four-character code) or a boolean.
struct DescriptorItem {
    uint32_t key;
    bool isBool;
    uint32_t type;   // enumeration type; 0 for a boolean
    uint32_t value;  // the code, or 0 / 1
};
typedef std::vector<DescriptorItem> DescriptorItems;

inline bool operator==(const DescriptorItem& a, const DescriptorItem& b) {
    return a.key == b.key && a.isBool == b.isBool && a.type == b.type && a.value == b.value;
}

// Faults to inject; every counter is 1-based and 0 means never. The file limits take effect when
// a file is opened and at every call; the GetEOF code during every call.
struct HostFaults {
    int newHandleFailAt = 0;       // that newHandle call returns null
    int allocateFailAt = 0;        // that allocate call returns allocateCode
    int16_t allocateCode = -108;
    int lockFailAt = 0;            // that lock call answers null and locks nothing
    int abortAtCall = 0;           // that testAbort call answers non-zero
    int64_t readFailAt = -1;       // file reads deliver nothing at or past this byte offset
    int64_t writeFailAt = -1;      // file writes stop at this byte offset (a full disk)
    bool seeksFail = false;        // every _llseek on the file answers HFILE_ERROR (from the next call on)
    int16_t getEofCode = 0;        // GetEOF returns this code when non-zero
    bool openReadFails = false;    // openRead returns 0
    bool openWriteFails = false;   // openWrite returns 0
    int readEnumFailAt = 0;        // that readEnum call returns descriptorCode
    int readBoolFailAt = 0;        // that readBool call returns descriptorCode
    int writeEnumFailAt = 0;       // that writeEnum call returns descriptorCode
    int writeBoolFailAt = 0;       // that writeBool call returns descriptorCode
    int16_t closeWriteCode = 0;    // closeWrite returns this code (and still stores the descriptor)
    int16_t descriptorCode = -1;
};

// One CenterWindow call seen by the support library.
struct CenterWindowCall {
    HWND window;
    int32_t how;
};

// What the host saw; counters run from the host's creation or the last resetCounters(). The
// live counts are the host's tables as they stand.
struct HostReport {
    int newHandleCalls = 0;
    int liveHandles = 0;            // handles made by newHandle (the callback or the host's own,
                                    // descriptors included) and not disposed
    int allocateCalls = 0;
    int liveBuffers = 0;            // allocated and not released
    int lockCalls = 0;              // lock calls, those that answered null included
    int bufferLockBalance = 0;      // locks that took minus unlock calls, over all buffers
    int badLockFlags = 0;           // lock calls whose flag was not 1
    int unlockOfUnlocked = 0;       // unlock of a buffer that was not locked
    int releaseOfLocked = 0;        // release of a buffer still locked
    int badBufferIds = 0;           // lock, unlock or release of an id that does not exist
    int64_t peakBufferBytes = 0;    // largest total of live buffer bytes
    int handleLockBalance = 0;      // HLock minus HUnlock calls (support library)
    int testAbortCalls = 0;
    std::vector<std::pair<int32_t, int32_t>> progress;  // updateProgress(done, total) in order
    std::vector<ImageArea> areas;   // area after each start and continue call that left pixels set
    int disposeCalls = 0;
    int disposeOfUnknown = 0;       // dispose of a handle the host does not know (or twice)
    int descriptorOpenReads = 0;
    int descriptorCloseReads = 0;
    int descriptorOpenWrites = 0;
    int descriptorCloseWrites = 0;
    int descriptorMisuses = 0;      // descriptor calls answered hostDescriptorMisuse
    int areasOutsideBuffer = 0;     // areas not inside the live buffer that pixels points into:
                                    // not copied
    int aboutDialogInits = 0;       // WM_INITDIALOG handled by AboutDlgProc (support library)
    std::vector<CenterWindowCall> centerWindowCalls;  // support library, in order
};

class TestHost {
public:
    explicit TestHost(EntryPointProc entry);
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    FormatParamBlock& block() { return block_; }
    Handle& globalsSlot() { return globals_; }
    HostFaults faults;
    // A real host's own answers, for a host built on this one: called at every updateProgress
    // after it is counted, and at every testAbort, which answers non-zero when the fault
    // counter or the hook says so. Empty: not called.
    std::function<void(int32_t done, int32_t total)> progressHook;
    std::function<bool()> abortHook;
    // A host that passes rows on instead of holding them: when set, readFile holds no pixels,
    // and after each call that leaves pixels set the area's rows within the image go to the
    // hook as an image of just those rows (description as read), with the image row of the
    // first and the image's height. A false answer ends the family with hostBandRefused after
    // its finish phase.
    std::function<bool(const HostImage& band, int16_t top, int16_t imageRows)> bandHook;
    // Its mirror, a host that saves rows it does not hold: when set, the estimate and write
    // families take their image for its description alone, and before each continue call the
    // area's rows within the image are asked of the source as an image of just those rows
    // (description as given, pixels zeroed), with the image row of the first. A false answer
    // ends the family with hostBandRefused after its finish phase.
    std::function<bool(int16_t top, HostImage* band)> bandSource;
    // The moves of every family: the host's own plain copies (copyStripeToImage,
    // fillStripeFromImage) unless a host built on this one installs faster ones.
    StripeMoves stripeMoves;
    // readFile holds no image of more bytes than this: its rows are not copied.
    size_t largestImageBytes = size_t(1) << 28;

    // One call of the entry point with the host's block, globals slot and result cell; returns
    // the cell. The cell is set to resultSentinel before the call, so a call that does not write
    // it returns resultSentinel.
    static const int16_t resultSentinel = 0x5A5A;
    int16_t call(int16_t selector);

    // Files: real files, their handles passed in dataFile.
    bool openForReading(const std::string& path);
    bool openForWriting(const std::string& path);  // created or truncated
    void closeFile();

    // Handles made the host's way; the storage is filled with 0xCD so that the module must
    // clear what it relies on. Buffers are filled the same way. These are the host's own: they
    // count neither as newHandle calls nor as dispose calls, and fault injection skips them.
    Handle newHandle(int32_t size);
    void disposeHandle(Handle handle);
    // A new document: the kept record is disposed of and keptInfo is null. readFile begins so.
    void newDocument();
    bool isLiveHandle(Handle handle) const;

    // Scripting: a descriptor for OptionsStart (no scriptParams unless one of these is called).
    void setScripting(int16_t dialogMode, const DescriptorItems& items, bool withReader = true,
                      bool withWriter = true);
    void setScriptingWithoutDescriptor(int16_t dialogMode, bool withWriter = true);
    void clearScripting();  // scriptParams null
    ScriptParams* scriptParams();
    // The items of the descriptor that ScriptParams.descriptor holds now, if the host made it.
    bool currentDescriptor(DescriptorItems* items) const;

    // Families, run in the order a host calls them (prepare, start, continue while pixels is
    // set, finish). Each returns the first non-zero result of its calls, or 0; the finish phase
    // always runs after a start phase that succeeded. Before each start phase the area is
    // cleared and planeOrder set to 0, 1, 2; after each start and continue call that leaves
    // pixels set the area is recorded, then copied out (read) or, before the next continue
    // call, filled from the image or bandSource (estimate, write). Bitmap rows travel bit by
    // bit; filling clears the rest of a row's last byte and leaves the bytes past the row alone.
    struct ReadOutcome {
        int16_t result = 0;
        HostImage image;  // what the module described and delivered
        int continueCalls = 0;
    };
    // The image is sized and described from the block after ReadStart, before the rows arrive.
    ReadOutcome readFile(const std::string& path, int16_t modeMask = 0x0F);
    int16_t runOptions(const HostImage& image);
    struct EstimateOutcome {
        int16_t result = 0;
        int32_t minFileBytes = 0;
        int32_t maxFileBytes = 0;
        int continueCalls = 0;
    };
    EstimateOutcome runEstimate(const HostImage& image);
    int16_t writeFile(const std::string& path, const HostImage& image);
    // The write family on the file the host holds open (openForWriting), which stays open.
    int16_t writeOpenFile(const HostImage& image);
    // Options, estimate and write in turn, stopping at the first family that fails.
    struct SaveOutcome {
        int16_t result = 0;
        EstimateOutcome estimate;
    };
    SaveOutcome saveFile(const std::string& path, const HostImage& image);

    // Puts the image's description into the block (mode, rows, cols, resolution, palette).
    void describeImage(const HostImage& image);

    HostReport report() const;
    void resetCounters();

private:
    friend struct TestHostCallbacks;
    struct State;
    void resetBlock();
    void applyFileFaults();
    Handle newDescriptor(const DescriptorItems& items);
    void releaseScriptDescriptor();
    void prepareStart();
    HostImage describedImage() const;
    // Runs the continue calls while pixels is non-null; before each, records the area and moves
    // it. A move that answers false ends the calls with hostBandRefused.
    int16_t runContinues(int16_t selector, int16_t rows, const std::function<bool()>& moveArea, int* calls);
    // The area's rows within the image as an image of their own: copied out of the stripe
    // buffer to bandHook when `reading`, else filled by bandSource and moved into the buffer;
    // the hook's or the source's answer.
    bool moveBand(const HostImage& described, bool reading);
    // True when the area's rows lie in the live buffer that pixels points into; counted if not.
    // The area is the block's, or `layout`'s when given.
    bool areaInsideBuffer(const HostImage& image, const StripeLayout* layout = nullptr);

    EntryPointProc entry_;
    FormatParamBlock block_;
    Handle globals_ = nullptr;
    State* state_;
};
