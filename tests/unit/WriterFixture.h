// A host block with a document record, for driving the layout and the header writer
// directly.
#pragma once

#include <cstring>

#include "TestHost.h"
#include "entry/EntryPoint.h"
#include "format/BmpInfo.h"
#include "host/HostCalls.h"

struct WriterFixture {
    WriterFixture() : host(ENTRYPOINT1) {
        host.block().keptInfo = host.newHandle(sizeof(BmpInfo));
        std::memset(info(), 0, sizeof(BmpInfo));
        globals.params = &host.block();
    }
    BmpInfo* info() { return handleStorage<BmpInfo>(host.block().keptInfo); }
    void setEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
        host.block().palette[paletteRed][index] = red;
        host.block().palette[paletteGreen][index] = green;
        host.block().palette[paletteBlue][index] = blue;
    }
    void fillEntries(int first, int last, uint8_t red, uint8_t green, uint8_t blue) {
        for (int index = first; index <= last; ++index) {
            setEntry(index, red, green, blue);
        }
    }
    // Entries first to last in colours that are neither black nor white.
    void colourEntries(int first, int last) {
        for (int index = first; index <= last; ++index) {
            setEntry(index, static_cast<uint8_t>(10 + index % 200), static_cast<uint8_t>(index * 7), 3);
        }
    }

    TestHost host;
    ModuleGlobals globals = {};
};
