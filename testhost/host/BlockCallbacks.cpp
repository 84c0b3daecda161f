// The block's own callbacks and the buffer and handle services.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "TestHostState.h"
#include "base/ResultCodes.h"

namespace {

// The callbacks take no host argument, so they find their host through this one pointer.
TestHost* currentHost = nullptr;

}  // namespace

TestHost& TestHostCallbacks::current() {
    if (currentHost == nullptr) {
        std::fprintf(stderr, "a host callback was called while no test host exists\n");
        std::abort();
    }
    return *currentHost;
}

void TestHostCallbacks::makeCurrent(TestHost* host) {
    currentHost = host;
}

void TestHostCallbacks::forget(TestHost* host) {
    // Forgetting a host that has already been replaced leaves the newer one current.
    if (currentHost == host) {
        currentHost = nullptr;
    }
}

uint8_t HOSTCALL TestHostCallbacks::testAbort() {
    // Counted before the comparison, so calls number from 1: abortAtCall 1 aborts the first call,
    // and 0 matches none.
    const int call = ++state().counters.testAbortCalls;
    // The hook runs even on a call that the fault setting aborts anyway.
    const bool hookAborts = current().abortHook && current().abortHook();
    return faults().abortAtCall == call || hookAborts ? 1 : 0;
}

void HOSTCALL TestHostCallbacks::updateProgress(int32_t done, int32_t total) {
    state().counters.progress.emplace_back(done, total);
    if (current().progressHook) {
        current().progressHook(done, total);
    }
}

Handle HOSTCALL TestHostCallbacks::newHandle(int32_t size) {
    const int call = ++state().counters.newHandleCalls;
    if (faults().newHandleFailAt == call) {
        return nullptr;
    }
    return current().newHandle(size);
}

int16_t HOSTCALL TestHostCallbacks::allocate(int32_t size, int32_t* id) {
    HostState& host = state();
    const int call = ++host.counters.allocateCalls;
    // An injected failure still uses up a call number, but leaves *id and the buffer totals
    // untouched.
    if (faults().allocateFailAt == call) {
        return faults().allocateCode;
    }
    if (size < 0) {
        return errNoMemory;
    }
    BufferEntry entry;
    // A request for 0 bytes gets one byte of storage, while the recorded size stays 0 and adds
    // nothing to the live total.
    entry.data.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    if (entry.data == nullptr) {
        return errNoMemory;
    }
    std::memset(entry.data.get(), storageFill, static_cast<size_t>(size));
    entry.size = size;
    *id = host.nextBufferId++;
    host.buffers.emplace(*id, std::move(entry));
    host.liveBufferBytes += size;
    host.counters.peakBufferBytes = std::max(host.counters.peakBufferBytes, host.liveBufferBytes);
    return 0;
}

void* HOSTCALL TestHostCallbacks::lock(int32_t id, int32_t flag) {
    HostState& host = state();
    const int call = ++host.counters.lockCalls;
    if (flag != 1) {
        ++host.counters.badLockFlags;
    }
    if (faults().lockFailAt == call) {
        return nullptr;  // no memory to bring the buffer in: it stays unlocked
    }
    const auto found = host.buffers.find(id);
    if (found == host.buffers.end()) {
        ++host.counters.badBufferIds;
        return nullptr;
    }
    ++found->second.locks;
    ++host.counters.bufferLockBalance;
    return found->second.data.get();
}

void HOSTCALL TestHostCallbacks::unlock(int32_t id) {
    HostState& host = state();
    const auto found = host.buffers.find(id);
    if (found == host.buffers.end()) {
        ++host.counters.badBufferIds;
        return;
    }
    // The balance drops even when the buffer holds no lock. One lock and two unlocks leave the
    // balance at -1, the buffer's count at 0 and unlockOfUnlocked raised by 1.
    --host.counters.bufferLockBalance;
    if (found->second.locks == 0) {
        ++host.counters.unlockOfUnlocked;
    } else {
        --found->second.locks;
    }
}

void HOSTCALL TestHostCallbacks::release(int32_t id) {
    HostState& host = state();
    const auto found = host.buffers.find(id);
    if (found == host.buffers.end()) {
        ++host.counters.badBufferIds;
        return;
    }
    // A locked buffer is counted and still freed. Its locks stay in bufferLockBalance, because
    // later unlocks no longer find the id.
    if (found->second.locks > 0) {
        ++host.counters.releaseOfLocked;
    }
    // The size must be read before the erase, which destroys the entry and frees its storage.
    host.liveBufferBytes -= found->second.size;
    host.buffers.erase(found);
}

void HOSTCALL TestHostCallbacks::dispose(Handle handle) {
    ++state().counters.disposeCalls;
    // An unknown handle, such as one already disposed of, is counted and otherwise ignored.
    if (!current().isLiveHandle(handle)) {
        ++state().counters.disposeOfUnknown;
        return;
    }
    current().disposeHandle(handle);
}
