// The host's block, its scripting record and accounting.
#include "TestHost.h"

#include <cstring>

#include "HostLibControl.h"
#include "StripeCopy.h"
#include "TestHostState.h"

namespace {

// The module sets the budget to 0 at every prepare phase; any other value shows it did not.
const int32_t initialBufferBudget = 1 << 20;
const int32_t noFile = -1;

}  // namespace

// The initializer in the class only declares the constant. This definition gives it storage, which
// C++ before C++17 needs wherever its address is taken or a reference binds to it.
const int16_t TestHost::resultSentinel;

// The state must exist before the body runs, since both resets write through it. The new host also
// becomes the current one, displacing any host made earlier until that one next enters call().
TestHost::TestHost(EntryPointProc entry)
    : stripeMoves{copyStripeToImage, fillStripeFromImage}, entry_(entry), state_(new State) {
    resetBlock();
    resetCounters();
    TestHostCallbacks::makeCurrent(this);
}

// The callbacks reach the state through the current host, so the host is forgotten before the
// state is deleted. Deleting it frees the storage of handles and buffers still in its tables, the
// module's leaks included.
TestHost::~TestHost() {
    closeFile();
    TestHostCallbacks::forget(this);
    delete state_;
}

// Overwrites the descriptor and keptInfo pointers without disposing of what they held, so it suits
// a host that has made no handles yet.
void TestHost::resetBlock() {
    State& state = *state_;
    state.platform.ownerWindow = nullptr;

    // Each fill comes before the named slots are set, and would wipe them if it came later. What
    // stays unnamed holds 0xEE bytes, not a null that could pass for an empty field.
    std::memset(&state.bufferTable, opaqueFill, sizeof state.bufferTable);
    state.bufferTable.allocate = &TestHostCallbacks::allocate;
    state.bufferTable.lock = &TestHostCallbacks::lock;
    state.bufferTable.unlock = &TestHostCallbacks::unlock;
    state.bufferTable.release = &TestHostCallbacks::release;

    std::memset(&state.handleTable, opaqueFill, sizeof state.handleTable);
    state.handleTable.dispose = &TestHostCallbacks::dispose;

    std::memset(&state.readerTable, opaqueFill, sizeof state.readerTable);
    state.readerTable.openRead = &TestHostCallbacks::openRead;
    state.readerTable.closeRead = &TestHostCallbacks::closeRead;
    state.readerTable.nextKey = &TestHostCallbacks::nextKey;
    state.readerTable.readBool = &TestHostCallbacks::readBool;
    state.readerTable.readEnum = &TestHostCallbacks::readEnum;

    std::memset(&state.writerTable, opaqueFill, sizeof state.writerTable);
    state.writerTable.openWrite = &TestHostCallbacks::openWrite;
    state.writerTable.closeWrite = &TestHostCallbacks::closeWrite;
    state.writerTable.writeBool = &TestHostCallbacks::writeBool;
    state.writerTable.writeEnum = &TestHostCallbacks::writeEnum;

    std::memset(&state.script, opaqueFill, sizeof state.script);
    state.script.dialogMode = 0;
    state.script.recordMode = 1;  // the module clears it when it records its choices
    state.script.descriptor = nullptr;
    state.script.writer = &state.writerTable;
    state.script.reader = &state.readerTable;

    std::memset(&block_, opaqueFill, sizeof block_);
    block_.platform = &state.platform;
    block_.testAbort = &TestHostCallbacks::testAbort;
    block_.updateProgress = &TestHostCallbacks::updateProgress;
    block_.bufferBudget = initialBufferBudget;
    block_.minFileBytes = 0;
    block_.maxFileBytes = 0;
    block_.dataFile = noFile;
    block_.mode = 0;
    block_.rows = 0;
    block_.cols = 0;
    block_.bitsPerSample = 0;
    block_.planeCount = 0;
    block_.resX = HostImage().resX;
    block_.resY = HostImage().resY;
    std::memset(block_.palette, 0, sizeof block_.palette);
    block_.pixels = nullptr;
    block_.area = ImageArea{0, 0, 0, 0};
    block_.firstPlane = 0;
    block_.lastPlane = 0;
    block_.pixelStep = 0;
    block_.lineStep = 0;
    block_.planeStep = 0;
    block_.planeOrder[0] = 0;
    block_.planeOrder[1] = 1;
    block_.planeOrder[2] = 2;
    block_.modeMask = 0x0F;
    block_.keptInfo = nullptr;
    block_.newHandle = &TestHostCallbacks::newHandle;
    block_.buffers = &state.bufferTable;
    block_.handles = &state.handleTable;
    // The script record above is complete but stays out of the module's reach until one of the
    // scripting setters points the block at it.
    block_.scriptParams = nullptr;
}

// Another host may have been constructed or called since this one last ran, so it is made current
// again before the module can call back.
int16_t TestHost::call(int16_t selector) {
    TestHostCallbacks::makeCurrent(this);
    applyFileFaults();
    hostLibSetEofCode(faults.getEofCode);
    int16_t result = resultSentinel;
    entry_(selector, &block_, &globals_, &result);
    // The support library's code is shared by its callers, so it is cleared here to keep this
    // host's fault from reaching GetEOF calls made outside call().
    hostLibSetEofCode(0);
    return result;
}

void TestHost::newDocument() {
    disposeHandle(block_.keptInfo);
    block_.keptInfo = nullptr;
}

void TestHost::releaseScriptDescriptor() {
    disposeHandle(state_->script.descriptor);
    state_->script.descriptor = nullptr;
}

// The call below disposes of the previous descriptor and always sets a reader, so the new
// descriptor and the reader choice must come after it.
void TestHost::setScripting(int16_t dialogMode, const DescriptorItems& items, bool withReader, bool withWriter) {
    setScriptingWithoutDescriptor(dialogMode, withWriter);
    state_->script.descriptor = newDescriptor(items);
    state_->script.reader = withReader ? &state_->readerTable : nullptr;
}

void TestHost::setScriptingWithoutDescriptor(int16_t dialogMode, bool withWriter) {
    releaseScriptDescriptor();
    state_->script.dialogMode = dialogMode;
    state_->script.recordMode = 1;
    state_->script.reader = &state_->readerTable;
    state_->script.writer = withWriter ? &state_->writerTable : nullptr;
    block_.scriptParams = &state_->script;
}

void TestHost::clearScripting() {
    releaseScriptDescriptor();
    block_.scriptParams = nullptr;
}

ScriptParams* TestHost::scriptParams() {
    return block_.scriptParams;
}

// Looks the handle up in the host's own table instead of following it, so a null, disposed or
// foreign handle answers false, as does a plain one. On false, items is left untouched.
bool TestHost::currentDescriptor(DescriptorItems* items) const {
    if (block_.scriptParams == nullptr) {
        return false;
    }
    const auto found = state_->handles.find(block_.scriptParams->descriptor);
    if (found == state_->handles.end() || !found->second.isDescriptor) {
        return false;
    }
    *items = found->second.items;
    return true;
}

// Library counts are reported as differences from the baselines: a lock balance of 5 over a
// baseline of 3 gives 2. After hostLibReset the baselines are stale until resetCounters runs.
HostReport TestHost::report() const {
    HostReport report = state_->counters;
    report.liveHandles = static_cast<int>(state_->handles.size());
    report.liveBuffers = static_cast<int>(state_->buffers.size());
    report.handleLockBalance = hostLibLockBalance() - state_->lockBaseline;
    report.aboutDialogInits = hostLibAboutInitCount() - state_->aboutBaseline;
    // With a baseline of 2 and 5 calls recorded, this collects calls 2, 3 and 4.
    for (int index = state_->centerBaseline; index < hostLibCenterCallCount(); ++index) {
        CenterWindowCall seen = {nullptr, 0};
        hostLibCenterCall(index, &seen.window, &seen.how);
        report.centerWindowCalls.push_back(seen);
    }
    return report;
}

void TestHost::resetCounters() {
    State& state = *state_;
    // The record of progress calls keeps its memory: a host reset before every run of a
    // benchmark does not grow it again on each.
    std::vector<std::pair<int32_t, int32_t>> progress = std::move(state.counters.progress);
    progress.clear();
    state.counters = HostReport();
    state.counters.progress = std::move(progress);
    // Buffers outlive a reset, so the peak starts from what is live: with 4096 bytes still
    // allocated it is 4096, not 0.
    state.counters.peakBufferBytes = state.liveBufferBytes;
    state.readEnumCalls = 0;
    state.readBoolCalls = 0;
    state.writeEnumCalls = 0;
    state.writeBoolCalls = 0;
    // The library's totals are noted, not zeroed, because other hosts in the process measure
    // against the same ones.
    state.lockBaseline = hostLibLockBalance();
    state.aboutBaseline = hostLibAboutInitCount();
    state.centerBaseline = hostLibCenterCallCount();
}
