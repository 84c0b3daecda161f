// The test host's private state: its handle table, buffers, descriptor tokens, tables of
// callbacks and counters. Shared by the files that make up the host.
#pragma once

#include <map>
#include <memory>

#include "TestHost.h"

struct HandleEntry {
    std::unique_ptr<void*> cell;  // the handle is the cell's address
    std::unique_ptr<uint8_t[]> storage;
    bool isDescriptor = false;
    DescriptorItems items;  // a descriptor's content
};

struct BufferEntry {
    std::unique_ptr<uint8_t[]> data;
    int32_t size = 0;
    int locks = 0;
};

struct ReadingToken {
    static const size_t noItem = static_cast<size_t>(-1);
    DescriptorItems items;
    size_t next = 0;          // the item that nextKey gives next
    size_t current = noItem;  // the item whose value can be read
};

struct TestHost::State {
    std::map<Handle, HandleEntry> handles;
    std::map<int32_t, BufferEntry> buffers;
    int32_t nextBufferId = 1;
    int64_t liveBufferBytes = 0;
    std::map<DescriptorToken, ReadingToken> readings;
    std::map<DescriptorToken, DescriptorItems> writings;
    DescriptorToken nextToken = 1;

    HostReport counters;  // the counting fields; the live ones are taken from the tables
    int readEnumCalls = 0;
    int readBoolCalls = 0;
    int writeEnumCalls = 0;
    int writeBoolCalls = 0;
    // The support library's counts when the counters were last reset.
    int lockBaseline = 0;
    int aboutBaseline = 0;
    int centerBaseline = 0;

    HostPlatform platform;
    BufferServices bufferTable;
    HandleServices handleTable;
    DescriptorReader readerTable;
    DescriptorWriter writerTable;
    ScriptParams script;
};

// The callbacks the module reaches through the block. They have no context argument, so they
// work on the current host: the one last constructed or last calling the module.
struct TestHostCallbacks {
    typedef TestHost::State HostState;
    static TestHost& current();
    static void makeCurrent(TestHost* host);
    static void forget(TestHost* host);
    static HostState& state() { return *current().state_; }
    static HostFaults& faults() { return current().faults; }

    static uint8_t HOSTCALL testAbort();
    static void HOSTCALL updateProgress(int32_t done, int32_t total);
    static Handle HOSTCALL newHandle(int32_t size);

    static int16_t HOSTCALL allocate(int32_t size, int32_t* id);
    static void* HOSTCALL lock(int32_t id, int32_t flag);
    static void HOSTCALL unlock(int32_t id);
    static void HOSTCALL release(int32_t id);

    static void HOSTCALL dispose(Handle handle);

    static DescriptorToken HOSTCALL openRead(Handle descriptor, void* reserved);
    static void HOSTCALL closeRead(DescriptorToken token);
    static uint8_t HOSTCALL nextKey(DescriptorToken token, uint32_t* key, void* reserved1, void* reserved2);
    static int16_t HOSTCALL readBool(DescriptorToken token, uint8_t* value);
    static int16_t HOSTCALL readEnum(DescriptorToken token, uint32_t* value);

    static DescriptorToken HOSTCALL openWrite();
    static int16_t HOSTCALL closeWrite(DescriptorToken token, Handle* descriptor);
    static int16_t HOSTCALL writeBool(DescriptorToken token, uint32_t key, int32_t flag);
    static int16_t HOSTCALL writeEnum(DescriptorToken token, uint32_t key, uint32_t type, uint32_t value);
};

typedef TestHostCallbacks::HostState HostState;

// The bytes that unnamed stretches of the block and unnamed table slots hold.
const uint8_t opaqueFill = 0xEE;
// The bytes that new handle storage and new buffers hold.
const uint8_t storageFill = 0xCD;
