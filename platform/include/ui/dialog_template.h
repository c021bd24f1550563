// Dialog templates as resources hold them: the extended layout (DLGTEMPLATEEX with DLGITEMTEMPLATEEX
// items) that resource scripts compile to, and the classic one that older resources use.
//
// Extended header: dlgVer (1), signature (0xFFFF), helpID, exStyle, style, cDlgItems (WORD), x, y, cx,
// cy (shorts); then menu, class (each 0x0000, 0xFFFF and an ordinal, or a UTF-16 string) and title;
// with DS_SETFONT the point size, weight (WORD), italic and charset (BYTEs) and the face. Each item is
// DWORD-aligned: helpID, exStyle, style, x, y, cx, cy, id (DWORD), class, title, and a WORD count of
// creation bytes that follow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace ps::ui {

// A template's menu, class or title: absent, an ordinal, or a string.
struct TemplateName {
    bool present = false;
    WORD ordinal = 0;      // when present and `text` is empty
    std::u16string text;
    bool isOrdinal() const { return present && text.empty(); }
};

struct DialogItemTemplate {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    SHORT x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    TemplateName cls;
    TemplateName title;
    std::string creationData;
};

struct DialogTemplate {
    bool extended = true;
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    SHORT x = 0, y = 0, cx = 0, cy = 0;
    TemplateName menu;
    TemplateName cls;
    std::u16string title;
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    std::u16string face;
    std::vector<DialogItemTemplate> items;
};

// The class of the predefined control ordinals 0x80-0x85 (Button, Edit, Static, ListBox, ScrollBar,
// ComboBox), or empty.
std::u16string_view predefinedClassName(WORD ordinal);
// The ordinal of a predefined control class name (without regard to case), or 0.
WORD predefinedClassOrdinal(std::u16string_view name);

std::string buildDialogTemplate(const DialogTemplate& dialog);

// Reads an extended or classic template. Every field is checked against the bytes; nullopt with `why`
// for a template that runs past its end or has an unknown version.
std::optional<DialogTemplate> parseDialogTemplate(std::string_view bytes, std::string* why = nullptr);

}  // namespace ps::ui
