// The descriptor reader and writer over keyed lists of items. Tokens are small non-zero numbers;
// a reading works on a copy of the descriptor taken when it was opened.
#include "TestHostState.h"

namespace {

// Counts one misuse and hands back the error code, so a caller can report both in one return;
// openRead, closeRead and nextKey drop the code.
int16_t misuse(HostState& host) {
    ++host.counters.descriptorMisuses;
    return hostDescriptorMisuse;
}

// The item of the current key when it has the wanted type, else null.
const DescriptorItem* currentItem(HostState& host, DescriptorToken token, bool isBool) {
    const auto found = host.readings.find(token);
    // An unknown token, a reading run past its last key and a type mismatch end alike in null,
    // which readBool and readEnum count as a misuse.
    if (found == host.readings.end() || found->second.current == ReadingToken::noItem) {
        return nullptr;
    }
    const DescriptorItem& item = found->second.items[found->second.current];
    return item.isBool == isBool ? &item : nullptr;
}

// A keyed list holds each key once: a later value replaces the earlier one.
void putItem(DescriptorItems* items, const DescriptorItem& item) {
    for (DescriptorItem& present : *items) {
        if (present.key == item.key) {
            // The replaced item keeps its place in the list: writing keys 5, 7, 5 leaves 5 with
            // its new value first, then 7.
            present = item;
            return;
        }
    }
    items->push_back(item);
}

}  // namespace

DescriptorToken HOSTCALL TestHostCallbacks::openRead(Handle descriptor, void*) {
    HostState& host = state();
    ++host.counters.descriptorOpenReads;
    if (faults().openReadFails) {
        return 0;
    }
    const auto found = host.handles.find(descriptor);
    if (found == host.handles.end() || !found->second.isDescriptor) {
        misuse(host);
        return 0;
    }
    // Readings and writings draw on one counter, so a token of openWrite is not found among the
    // readings and its use there counts as a misuse.
    const DescriptorToken token = host.nextToken++;
    host.readings[token].items = found->second.items;
    return token;
}

void HOSTCALL TestHostCallbacks::closeRead(DescriptorToken token) {
    HostState& host = state();
    ++host.counters.descriptorCloseReads;
    if (host.readings.erase(token) == 0) {
        misuse(host);
    }
}

uint8_t HOSTCALL TestHostCallbacks::nextKey(DescriptorToken token, uint32_t* key, void*, void*) {
    HostState& host = state();
    const auto found = host.readings.find(token);
    if (found == host.readings.end()) {
        misuse(host);
        return 0;
    }
    ReadingToken& reading = found->second;
    // At the end current is reset, so a read after the last key is a misuse rather than a second
    // look at the old item. With two items the calls return 1, 1, 0, and the token stays open
    // until closeRead.
    if (reading.next >= reading.items.size()) {
        reading.current = ReadingToken::noItem;
        return 0;
    }
    reading.current = reading.next++;
    *key = reading.items[reading.current].key;
    return 1;
}

int16_t HOSTCALL TestHostCallbacks::readBool(DescriptorToken token, uint8_t* value) {
    HostState& host = state();
    // The counter goes up before the comparison: a readBoolFailAt of 3 fails the call that brings
    // it to 3, and the next call reads normally again. This failure leaves value untouched and
    // adds no misuse.
    if (faults().readBoolFailAt == ++host.readBoolCalls) {
        return faults().descriptorCode;
    }
    const DescriptorItem* item = currentItem(host, token, true);
    if (item == nullptr) {
        return misuse(host);
    }
    *value = item->value != 0 ? 1 : 0;
    return 0;
}

int16_t HOSTCALL TestHostCallbacks::readEnum(DescriptorToken token, uint32_t* value) {
    HostState& host = state();
    if (faults().readEnumFailAt == ++host.readEnumCalls) {
        return faults().descriptorCode;
    }
    const DescriptorItem* item = currentItem(host, token, false);
    if (item == nullptr) {
        return misuse(host);
    }
    *value = item->value;
    return 0;
}

DescriptorToken HOSTCALL TestHostCallbacks::openWrite() {
    HostState& host = state();
    ++host.counters.descriptorOpenWrites;
    if (faults().openWriteFails) {
        return 0;
    }
    const DescriptorToken token = host.nextToken++;
    host.writings[token] = DescriptorItems();
    return token;
}

int16_t HOSTCALL TestHostCallbacks::closeWrite(DescriptorToken token, Handle* descriptor) {
    HostState& host = state();
    ++host.counters.descriptorCloseWrites;
    const auto found = host.writings.find(token);
    if (found == host.writings.end()) {
        return misuse(host);
    }
    // The list is copied before the erase destroys it. The token is spent from here on, even when
    // the null check below returns a misuse.
    const DescriptorItems items = found->second;
    host.writings.erase(found);
    if (descriptor == nullptr) {
        return misuse(host);
    }
    *descriptor = current().newDescriptor(items);
    // A closeWriteCode other than 0 is returned with the new handle already stored, so the caller
    // sees an error and a descriptor together.
    return faults().closeWriteCode;
}

// A flag of 0x100 is stored as 0, since its low byte is 0, and 0x102 is stored as 1.
int16_t HOSTCALL TestHostCallbacks::writeBool(DescriptorToken token, uint32_t key, int32_t flag) {
    HostState& host = state();
    if (faults().writeBoolFailAt == ++host.writeBoolCalls) {
        return faults().descriptorCode;
    }
    const auto found = host.writings.find(token);
    if (found == host.writings.end()) {
        return misuse(host);
    }
    // Only the low byte carries the flag.
    putItem(&found->second, DescriptorItem{key, true, 0, (flag & 0xFF) != 0 ? 1u : 0u});
    return 0;
}

int16_t HOSTCALL TestHostCallbacks::writeEnum(DescriptorToken token, uint32_t key, uint32_t type, uint32_t value) {
    HostState& host = state();
    if (faults().writeEnumFailAt == ++host.writeEnumCalls) {
        return faults().descriptorCode;
    }
    const auto found = host.writings.find(token);
    if (found == host.writings.end()) {
        return misuse(host);
    }
    putItem(&found->second, DescriptorItem{key, false, type, value});
    return 0;
}
