// The text watermark editor (template 646) with its stamp items dialog (1072), and the edit wrappers and
// name rules the editors share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/types.h"
#include "driverui/control_wrappers.h"
#include "driverui/page_services.h"
#include "driverui/settings_record.h"

namespace driverui {

struct FontList;

// An edit holding text of at most `limit` characters.
class EditField : public DlgCtrl {
public:
    // 1 when the trimmed text is not empty and within the limit; else the edit gets the focus and -1.
    virtual int Validate();
    // At most 259 characters, trimmed of U+0020 and U+3000 at both ends; the length.
    virtual int GetText(WCHAR (&buffer)[260]);
    void SetText(const WCHAR* text);

    int limit = 0;
};

// The same without trimming and without a check.
class PlainEditField : public EditField {
public:
    int Validate() override { return 0; }
    int GetText(WCHAR (&buffer)[260]) override;
};

// The calling thread's text editor record (cell 6). The edited record, the saved text and the last
// accepted name live here, so two sheets on two threads never edit each other's watermark.
class TextWatermarkState : public PageState {
public:
    WatermarkData record{};
    BYTE isNew = 0;
    HWND dialog = nullptr;
    NumEdit xEdit;                  // 1237
    NumEdit yEdit;                  // 1239
    NumEdit angleEdit;              // 1228
    FloatSpin xSpin;                // 1238
    FloatSpin ySpin;                // 1245
    FloatSpin angleSpin;            // buddy 1228, not attached: the up-down 1229 is driven by its messages
    EditField nameField;            // 1173
    EditField textField;            // 1218
    DlgCtrl sizeList;               // 1010
    DlgCtrl shadeList;              // 1393
    RadioList positionGroup;        // 1240 with the choices below
    RadioList customChoice;         // 1125
    RadioList centreChoice;         // 1240
    WatermarkDlgParam* param = nullptr;
    std::u16string savedText;       // the text kept for the date and time box
    std::u16string lastName;        // the name box's last accepted content
    int previewId = 1193;
    HFONT boxFonts[2] = {};
    std::shared_ptr<const FontList> fonts;   // held while the editor is open
};

TextWatermarkState* GetTextWatermarkState();

// The name for a watermark of this text: the text itself, or "text~N" (N 1..31) when the name is
// taken; in edit mode the edited record keeps its name while its text is unchanged.
std::u16string MakeUniqueWatermarkName(const TextWatermarkState* state, std::u16string_view text);
// The faces of `faces` (the TrueType faces, sorted) into combo 1009, and the record's face chosen; for
// a new watermark under a Chinese system language "微软雅黑" when the list holds it.
int FillFontFaceList(HWND dialog, WCHAR (&faceName)[32], const std::vector<std::u16string>& faces, bool isNew,
                     LANGID systemLanguage);

// The calling thread's bitmap editor record (cell 7); the last accepted name stays for the next opening.
class BitmapWatermarkState : public PageState {
public:
    WatermarkData record{};
    std::u16string lastName;
    HWND dialog = nullptr;
    PlainEditField pathField;       // 1207, set only by Browse
    PlainEditField nameField;       // 1173
    WatermarkDlgParam* param = nullptr;
    int previewId = 1193;
};

BitmapWatermarkState* GetBitmapWatermarkState();
// 1 accepted; -1 the reserved name (string 265); -2 empty; -3 borne by another stored watermark; -4
// borne by a built-in watermark (ids 0 to 3), which is never replaced.
int CheckBitmapWatermarkName(const BitmapWatermarkState* state);
// 1 accepted; -5 not a drive path; -6 the file fails the bitmap file check.
int CheckBitmapPath(const BitmapWatermarkState* state);

// The stamp items dialog's parameter.
struct StampItemsParam {
    BYTE changed;
    SHORT booklet;
    WatermarkData* record;
    const WCHAR* driverName;
};
INT_PTR StampItemsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr int kStampItemsTemplate = 1072;

}  // namespace driverui
