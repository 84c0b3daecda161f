// A plain (not extended) dialog template read back from resource bytes into records that tests
// compare field by field.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A name field of a template: absent (a zero word), an ordinal (0xFFFF and a word) or a string.
struct TemplateName {
    bool present = false;
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::wstring text;
};

struct TemplateControl {
    DWORD style = 0;
    DWORD extendedStyle = 0;
    short x = 0;
    short y = 0;
    short width = 0;
    short height = 0;
    WORD id = 0;
    TemplateName windowClass;
    TemplateName text;
    WORD creationDataBytes = 0;
};

struct DialogTemplate {
    bool extended = false;  // a DLGTEMPLATEEX, which this reader does not take apart
    bool truncated = false;  // the bytes ended inside a field
    DWORD style = 0;
    DWORD extendedStyle = 0;
    WORD controlCount = 0;
    short x = 0;
    short y = 0;
    short width = 0;
    short height = 0;
    TemplateName menu;
    TemplateName windowClass;
    std::wstring caption;
    WORD pointSize = 0;
    std::wstring typeface;
    std::vector<TemplateControl> controls;
};

DialogTemplate readDialogTemplate(const std::vector<uint8_t>& bytes);
