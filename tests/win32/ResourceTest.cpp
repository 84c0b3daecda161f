// The resources of the built module, read back through the system's resource calls the way a
// host finds them: the two description records byte for byte, the dialog templates control by
// control, the version record through the version API, and the language of everything.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "DialogTemplate.h"

namespace {

// Language 0x0409, or 1033 in decimal; both forms appear in the checks below.
const WORD englishUS = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const WORD noId = 0xFFFF;  // -1: a control nobody addresses
// Dialog templates name the system's own window classes by number instead of by string; these are
// the ones for buttons and static text.
const WORD buttonAtom = 0x0080;
const WORD staticAtom = 0x0082;

// Module information: 16-bit numbers little-endian, characters one byte each.
const std::vector<uint8_t> expectedModuleInfo = {
    0x03, 0x00,              //  0: opens the kind record too
    0x42, 0x4D, 0x50, 0x00,  //  2: "BMP" and a zero byte
    0x01, 0x00,              //  6
    0x00, 0x00,              //  8
    0x00, 0x00,              // 10
    0x10, 0x00,              // 12
    0x3E, 0x00,              // 14
    0x0F, 0x00,              // 16
    0x20, 0x20, 0x20, 0x20,  // 18: four blanks
    0x00, 0x00,              // 22
    0x02, 0x00,              // 24
    0x01, 0x00,              // 26
    0x01, 0x01,              // 28: bytes 1 and 1
    0x00, 0x00,              // 30
    0x01, 0x00,              // 32
    0x01, 0x00,              // 34
    0x01, 0x00,              // 36
    0x03, 0x00,              // 38
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 40: zeros
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xFF, 0x7F,              // 64: 32767 rows
    0xFF, 0x7F,              // 66: 32767 columns
    0x42, 0x49, 0x4E, 0x41,  // 68: "BINA" in reading order
    0x6D, 0x64, 0x6F, 0x73,  // 72: "mdos"
    0x42, 0x4D, 0x50, 0x20,  // 76: "BMP " padded with a blank
    0x52, 0x4C, 0x45, 0x20,  // 80: "RLE "
};

// The same six bytes that open the module information, held in a record of their own.
const std::vector<uint8_t> expectedKind = {0x03, 0x00, 0x42, 0x4D, 0x50, 0x00};

// One control as the template must hold it, with position and size in dialog units. A null text
// leaves the wording free, but expectDialog still requires some text.
struct ExpectedControl {
    WORD id;
    WORD classAtom;
    const wchar_t* text;
    DWORD style;
    short x;
    short y;
    short width;
    short height;
};

// The controls stand in template order, which is also their tab order, and expectDialog compares
// them by position. Inserting one here shifts the comparison of those after it.
struct ExpectedDialog {
    WORD id;
    DWORD style;
    const wchar_t* caption;
    short width;
    short height;
    std::vector<ExpectedControl> controls;
};

// WS_GROUP is spelled out because styles are compared whole, so a bit missing here fails the test
// just as an extra one does.
const DWORD aboutText = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_CENTER;

// There is no WS_CAPTION and the caption is empty. The second line is the one whose wording is
// left free.
const ExpectedDialog aboutBox = {
    16000,
    WS_POPUP | DS_MODALFRAME | DS_SETFONT,
    L"",
    150,
    92,
    {
        {noId, staticAtom, L"Microsoft\u00AE Windows\u00AE Bitmap File Format", aboutText, 5, 10, 140, 12},
        {noId, staticAtom, nullptr, aboutText, 5, 25, 140, 12},
        {noId, staticAtom, L"4.0", aboutText, 5, 40, 140, 12},
        {noId, staticAtom,
         L"A plug-in image format module that reads and writes Microsoft Windows and IBM\u00AE OS/2\u00AE BMP and RLE formats.",
         aboutText, 5, 60, 140, 32},
    },
};

const DWORD shown = WS_CHILD | WS_VISIBLE;

// WS_GROUP marks where a group starts, so 100 and 101 form one set of radio buttons and 102 to 105
// another. The radio buttons and the check box are the plain kinds, not the automatic ones: the
// system does not change their marks at a click, the dialog procedure has to.
const ExpectedDialog optionsDialog = {
    16001,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    L"BMP Options",
    138,
    128,
    {
        {noId, buttonAtom, L"File Format", shown | BS_GROUPBOX | WS_GROUP, 7, 3, 70, 38},
        {100, buttonAtom, L"&Windows", shown | BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 14, 50, 12},
        {101, buttonAtom, L"&OS2", shown | BS_RADIOBUTTON, 14, 26, 50, 12},
        {noId, buttonAtom, L"Depth", shown | BS_GROUPBOX | WS_GROUP, 7, 46, 70, 62},
        {102, buttonAtom, L"&1 bit", shown | BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 57, 40, 12},
        {103, buttonAtom, L"&4 bit", shown | BS_RADIOBUTTON, 14, 69, 40, 12},
        {104, buttonAtom, L"&8 bit", shown | BS_RADIOBUTTON, 14, 81, 40, 12},
        {105, buttonAtom, L"&24 bit", shown | BS_RADIOBUTTON, 14, 93, 40, 12},
        {106, buttonAtom, L"Compress (RLE)", shown | BS_CHECKBOX | WS_GROUP | WS_TABSTOP, 7, 113, 70, 12},
        {IDOK, buttonAtom, L"OK", shown | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 87, 7, 46, 14},
        {IDCANCEL, buttonAtom, L"Cancel", shown | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 87, 28, 46, 14},
    },
};

// The module sits beside the test executable, with the host library it imports.
std::string modulePath() {
    char path[MAX_PATH];
    // A null module asks for the path of the running executable.
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // Cuts after the last separator and keeps it. With no separator npos + 1 wraps to 0, the whole
    // string goes and the bare file name remains.
    folder.erase(folder.find_last_of("\\/") + 1);
    return folder + "VORI7.dll";
}

// Gives both kinds of resource identifier one comparable text form. A number travels in the
// pointer value itself and must not be read as a string: 16 becomes "#16", while a real name is
// returned as it is.
std::string resourceKey(LPCSTR value) {
    if (IS_INTRESOURCE(value)) {
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(value));
    }
    return value;
}

// Sixteen bytes a line with their offset, so a mismatch shows as a line diff at its offset.
std::string hexDump(const std::vector<uint8_t>& bytes) {
    std::string dump;
    // Room for a line break, an offset of up to five digits, the colon and the terminating zero.
    char cell[8];
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (at % 16 == 0) {
            // The line break goes before each line but the first, so the dump has none at its end.
            snprintf(cell, sizeof cell, "%s%3u:", at == 0 ? "" : "\n", static_cast<unsigned>(at));
            dump += cell;
        }
        snprintf(cell, sizeof cell, " %02X", bytes[at]);
        dump += cell;
    }
    return dump;
}

// Styles compare as hexadecimal text, which shows which bits differ.
std::string styleText(DWORD style) {
    char text[16];
    snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(style));
    return text;
}

using ResourceEntry = std::tuple<std::string, std::string, WORD>;  // type, name, language

// Innermost of three nested enumerations: collectType lists the names of a type, collectName the
// languages of a name, and this adds one entry for each language. The last argument carries the
// address of the result vector through all three. Returning TRUE keeps an enumeration going.
BOOL CALLBACK collectLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR found) {
    reinterpret_cast<std::vector<ResourceEntry>*>(found)->emplace_back(resourceKey(type), resourceKey(name), language);
    return TRUE;
}

BOOL CALLBACK collectName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR found) {
    EnumResourceLanguagesA(module, type, name, collectLanguage, found);
    return TRUE;
}

BOOL CALLBACK collectType(HMODULE module, LPSTR type, LONG_PTR found) {
    EnumResourceNamesA(module, type, collectName, found);
    return TRUE;
}

// Loads the module once for the whole suite and shares the handle among the tests, which only read
// from it.
class ModuleResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() { module = LoadLibraryA(modulePath().c_str()); }

    static void TearDownTestSuite() {
        if (module != nullptr) {
            FreeLibrary(module);
            module = nullptr;
        }
    }

    // A failed load is reported here, before each test body, since the suite setup only stores the
    // null handle.
    void SetUp() override { ASSERT_NE(module, nullptr) << "cannot load " << modulePath(); }

    // Copies one resource out of the loaded module. A missing resource is recorded as a failure
    // and gives an empty vector, so the caller goes on and its own comparison fails as well.
    static std::vector<uint8_t> resourceBytes(LPCSTR type, WORD id) {
        HRSRC found = FindResourceExA(module, type, MAKEINTRESOURCEA(id), englishUS);
        if (found == nullptr) {
            ADD_FAILURE() << "no resource " << resourceKey(type) << " " << id << " in language 1033";
            return {};
        }
        // The locked pointer refers to the module's own image and needs no release; the copy stays
        // valid after the module is unloaded.
        const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
        return std::vector<uint8_t>(data, data + SizeofResource(module, found));
    }

    // Compares a decoded template with its expected record. The assertions leave this function
    // early where later checks would mean nothing; the other checks carry on, so one run shows all
    // differing fields.
    static void expectDialog(const ExpectedDialog& expected) {
        SCOPED_TRACE("dialog " + std::to_string(expected.id));
        DialogTemplate dialog = readDialogTemplate(resourceBytes(RT_DIALOG, expected.id));
        // Has to come first: for an extended template the reader stops at once and leaves the
        // remaining fields at their defaults.
        ASSERT_FALSE(dialog.extended) << "an extended template where a plain one belongs";
        ASSERT_FALSE(dialog.truncated);
        EXPECT_EQ(styleText(dialog.style), styleText(expected.style));
        EXPECT_EQ(dialog.extendedStyle, 0u);
        EXPECT_EQ(dialog.x, 0);
        EXPECT_EQ(dialog.y, 0);
        EXPECT_EQ(dialog.width, expected.width);
        EXPECT_EQ(dialog.height, expected.height);
        EXPECT_FALSE(dialog.menu.present);
        EXPECT_FALSE(dialog.windowClass.present);
        EXPECT_EQ(dialog.caption, expected.caption);
        EXPECT_EQ(dialog.pointSize, 8);
        EXPECT_EQ(dialog.typeface, L"MS Sans Serif");
        // Must be fatal, because the loop indexes both lists with the same counter.
        ASSERT_EQ(dialog.controls.size(), expected.controls.size());
        for (size_t index = 0; index < expected.controls.size(); ++index) {
            // Counted from 1 in the failure message.
            SCOPED_TRACE("control " + std::to_string(index + 1));
            const TemplateControl& control = dialog.controls[index];
            const ExpectedControl& want = expected.controls[index];
            EXPECT_EQ(styleText(control.style), styleText(want.style));
            EXPECT_EQ(control.extendedStyle, 0u);
            EXPECT_EQ(control.x, want.x);
            EXPECT_EQ(control.y, want.y);
            EXPECT_EQ(control.width, want.width);
            EXPECT_EQ(control.height, want.height);
            EXPECT_EQ(control.id, want.id);
            EXPECT_TRUE(control.windowClass.isOrdinal) << "class named by string, not by atom";
            EXPECT_EQ(control.windowClass.ordinal, want.classAtom);
            // An empty text is stored as a zero word and reads back as absent, so it fails here
            // already.
            EXPECT_TRUE(control.text.present && !control.text.isOrdinal);
            if (want.text != nullptr) {
                EXPECT_EQ(control.text.text, want.text);
            } else {
                EXPECT_FALSE(control.text.text.empty());
            }
            EXPECT_EQ(control.creationDataBytes, 0);
        }
    }

    static HMODULE module;
};

// Null until the suite setup runs, and again after its teardown.
HMODULE ModuleResources::module = nullptr;

TEST_F(ModuleResources, DescriptionRecordsMatchTheirBytes) {
    // Comparing dumps instead of vectors lets a mismatch be read by offset.
    EXPECT_EQ(hexDump(resourceBytes("PIMI", 1)), hexDump(expectedModuleInfo));
    EXPECT_EQ(hexDump(resourceBytes("_Q7IF", 1)), hexDump(expectedKind));
}

TEST_F(ModuleResources, AboutBoxTemplate) {
    expectDialog(aboutBox);
}

TEST_F(ModuleResources, OptionsDialogTemplate) {
    expectDialog(optionsDialog);
}

// Checks the complete set, so an extra resource, or a second language of an expected one, fails as
// surely as a missing one.
TEST_F(ModuleResources, FiveResourcesAllInUSEnglish) {
    std::vector<ResourceEntry> found;
    EnumResourceTypesA(module, collectType, reinterpret_cast<LONG_PTR>(&found));
    // Sorting makes the result independent of enumeration order. The keys sort as text, so "#16"
    // comes before "#5", and the expected list has to be written in that order.
    std::sort(found.begin(), found.end());
    const std::vector<ResourceEntry> expected = {
        {"#16", "#1", englishUS},      // version record
        {"#5", "#16000", englishUS},   // about box
        {"#5", "#16001", englishUS},   // options dialog
        {"PIMI", "#1", englishUS},
        {"_Q7IF", "#1", englishUS},
    };
    EXPECT_EQ(found, expected);
}

// Reads the version data from the file by its path, not through the loaded module handle.
TEST_F(ModuleResources, VersionRecord) {
    const std::string path = modulePath();
    // The size call demands this argument but only sets it to zero.
    DWORD unused = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &unused);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

    // Each query points this into the info buffer, so the buffer must stay alive and unchanged
    // while the value is used.
    void* value = nullptr;
    UINT length = 0;
    // A lone backslash asks for the fixed part of the record.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &value, &length));
    // The length is checked before the bytes are read as the structure.
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));

    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length));
    // One translation is two words, a language and a code page. The fatal check also protects the
    // two reads below.
    ASSERT_EQ(length, 4u) << "exactly one translation";
    const WORD* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0409);
    // 1252 is 0x04E4, so together with language 0x0409 it names the string table 040904E4 queried
    // below.
    EXPECT_EQ(translation[1], 1252);

    struct VersionString {
        const char* key;
        const char* text;  // null: the wording is free, but the entry must be there
    };
    const VersionString strings[] = {
        {"FileVersion", "4.0"},
        {"InternalName", "BMP"},
        {"OriginalFilename", "VORI7.Q7I"},
        {"CompanyName", nullptr},
        {"FileDescription", nullptr},
        {"LegalCopyright", nullptr},
        {"ProductName", nullptr},
        {"ProductVersion", nullptr},
    };
    for (const VersionString& entry : strings) {
        SCOPED_TRACE(entry.key);
        std::string query = std::string("\\StringFileInfo\\040904E4\\") + entry.key;
        if (!VerQueryValueA(info.data(), query.c_str(), &value, &length)) {
            ADD_FAILURE() << "no " << entry.key << " in the 040904E4 table";
            // Skips only this entry, since value and length hold nothing for it; the remaining
            // keys are still checked.
            continue;
        }
        // The reported length bounds the text, whether or not it counts the terminating zero.
        const char* chars = static_cast<const char*>(value);
        std::string text(chars, strnlen(chars, length));
        if (entry.text != nullptr) {
            EXPECT_EQ(text, entry.text);
        } else {
            EXPECT_FALSE(text.empty());
        }
    }
}

}  // namespace
