// The host's handle table: handles made for the module and by the host, descriptors among them.
// The callbacks and the host's own routines both reach it; it calls neither.
#include <cstring>
#include <new>

#include "TestHostState.h"

Handle TestHost::newHandle(int32_t size) {
    if (size < 0) {
        return nullptr;
    }
    HandleEntry entry;
    entry.cell.reset(new (std::nothrow) void*);
    entry.storage.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    if (entry.cell == nullptr || entry.storage == nullptr) {
        return nullptr;
    }
    std::memset(entry.storage.get(), storageFill, static_cast<size_t>(size));
    *entry.cell = entry.storage.get();
    const Handle handle = entry.cell.get();
    state_->handles.emplace(handle, std::move(entry));
    return handle;
}

void TestHost::disposeHandle(Handle handle) {
    state_->handles.erase(handle);
}

bool TestHost::isLiveHandle(Handle handle) const {
    return state_->handles.count(handle) != 0;
}

Handle TestHost::newDescriptor(const DescriptorItems& items) {
    const Handle handle = newHandle(static_cast<int32_t>(items.size() * sizeof(DescriptorItem)));
    if (handle == nullptr) {
        return nullptr;
    }
    HandleEntry& entry = state_->handles[handle];
    entry.isDescriptor = true;
    entry.items = items;
    if (!items.empty()) {
        std::memcpy(entry.storage.get(), items.data(), items.size() * sizeof(DescriptorItem));
    }
    return handle;
}
