/*
 * Decodes the raw bytes of a plain dialog template into a DialogTemplate record.
 * readDialogTemplate pulls the header fields through one TemplateReader and then has readControl
 * take each control from the same reader. The shared read position makes the order of calls the
 * format itself: a field dropped or swapped shifts whatever follows. Running out of bytes sets a
 * flag that stays set, and the record carries it out to the caller.
 */
#include "DialogTemplate.h"

namespace {

// Walks the template's words; a read past the end yields zero and marks the template truncated,
// so a short resource fails the comparisons instead of reading beyond it.
class TemplateReader {
public:
    explicit TemplateReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    bool truncated() const { return truncated_; }

    WORD word() {
        // A single byte left over counts as the end too. Moving to the end makes later reads fail
        // the same way.
        if (at_ + 2 > bytes_.size()) {
            truncated_ = true;
            at_ = bytes_.size();
            return 0;
        }
        // Low byte first: 0x80 0x3E gives 0x3E80, which is 16000.
        WORD value = static_cast<WORD>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return value;
    }

    DWORD dword() {
        // Read in a statement of its own, because C++ does not fix which operand of | is evaluated
        // first.
        DWORD low = word();
        return low | static_cast<DWORD>(word()) << 16;
    }

    short coordinate() { return static_cast<short>(word()); }

    // Zero-terminated UTF-16 text; the first character may already have been read.
    std::wstring text(WORD first) {
        std::wstring result;
        for (WORD unit = first; unit != 0 && !truncated_; unit = word()) {
            result.push_back(static_cast<wchar_t>(unit));
        }
        return result;
    }

    std::wstring text() { return text(word()); }

    TemplateName name() {
        TemplateName result;
        // The first word selects the form. In a string it is already the first character, so it is
        // handed on to text().
        WORD first = word();
        if (first == 0) {
            return result;
        }
        result.present = true;
        if (first == 0xFFFF) {
            result.isOrdinal = true;
            result.ordinal = word();
        } else {
            result.text = text(first);
        }
        return result;
    }

    // Every control record starts on a 32-bit boundary of the template.
    void alignToDword() { at_ = (at_ + 3) & ~static_cast<size_t>(3); }

    void skip(size_t count) {
        if (count > bytes_.size() - at_) {
            truncated_ = true;
            at_ = bytes_.size();
            return;
        }
        at_ += count;
    }

private:
    // A reference, so the bytes must outlive the reader.
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
    bool truncated_ = false;
};

TemplateControl readControl(TemplateReader& reader) {
    TemplateControl control;
    reader.alignToDword();
    control.style = reader.dword();
    control.extendedStyle = reader.dword();
    control.x = reader.coordinate();
    control.y = reader.coordinate();
    control.width = reader.coordinate();
    control.height = reader.coordinate();
    control.id = reader.word();
    control.windowClass = reader.name();
    control.text = reader.name();
    control.creationDataBytes = reader.word();
    // The count covers the creation data including its own size word.
    if (control.creationDataBytes > 2) {
        reader.skip(control.creationDataBytes - 2);
    }
    return control;
}

}  // namespace

DialogTemplate readDialogTemplate(const std::vector<uint8_t>& bytes) {
    DialogTemplate dialog;
    TemplateReader reader(bytes);
    WORD version = reader.word();
    WORD signature = reader.word();
    if (version == 1 && signature == 0xFFFF) {
        dialog.extended = true;
        return dialog;
    }
    // The two words are the halves of the style: 0x00C0 and 0x8000 make 0x800000C0.
    dialog.style = static_cast<DWORD>(version) | static_cast<DWORD>(signature) << 16;
    dialog.extendedStyle = reader.dword();
    dialog.controlCount = reader.word();
    dialog.x = reader.coordinate();
    dialog.y = reader.coordinate();
    dialog.width = reader.coordinate();
    dialog.height = reader.coordinate();
    dialog.menu = reader.name();
    dialog.windowClass = reader.name();
    dialog.caption = reader.text();
    // Without DS_SETFONT these fields are absent, and reading them would eat into the first
    // control.
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = reader.word();
        dialog.typeface = reader.text();
    }
    // Stops at truncation, so there may be fewer controls than controlCount says.
    for (WORD index = 0; index < dialog.controlCount && !reader.truncated(); ++index) {
        dialog.controls.push_back(readControl(reader));
    }
    dialog.truncated = reader.truncated();
    return dialog;
}
