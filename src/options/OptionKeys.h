// The keys and values of the scripting descriptor: four-character codes, the first character
// in the most significant byte.
#pragma once

#include <cstdint>

constexpr uint32_t fourCharCode(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

const uint32_t keyPlatform = fourCharCode("Pltf");  // also the platform's enumeration type
const uint32_t platformOS2 = fourCharCode("OS2 ");
const uint32_t platformWindows = fourCharCode("Win ");
const uint32_t keyDepth = fourCharCode("BtDp");  // also the depth's enumeration type
const uint32_t depth1 = fourCharCode("BD1 ");
const uint32_t depth4 = fourCharCode("BD4 ");
const uint32_t depth8 = fourCharCode("BD8 ");
const uint32_t depth24 = fourCharCode("BD24");
const uint32_t keyCompress = fourCharCode("Cmpr");  // a boolean

static_assert(keyPlatform == 0x506c7466, "");
static_assert(depth24 == 0x42443234, "");
