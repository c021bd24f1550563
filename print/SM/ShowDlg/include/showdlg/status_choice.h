// What the status pop-up shows for a printer's section of the status file: the title, description and
// picture chosen by the status class, the toner-low overlay, the picture resource number and the toner
// line. The window (and smctl) read the section, choose, and show.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "base/types.h"

// Loads a string resource of the language library by number (empty when missing).
using PopupStrings = std::function<std::u16string(UINT id)>;

// The keys the refresh reads, with their defaults when missing.
struct PopupSection {
    int status = 0;
    int valueCode = 0;
    int tonerLow = 0;
    int display = 0;     // panel kind: 0 none, 1 LED, 2 LCD, 3 PAD, 4 ADF
    WORD fatalError = 0;
    std::u16string cartridge = u"0-0";
    std::u16string model = u"0";
    std::u16string tonerStatus = u"0-0-0-0";
    std::array<std::u16string, 4> tonerRemain;  // C, M, K, Y; at most 63 characters each
};

// Reads the printer's section of the status file `file`.
PopupSection ReadPopupSection(std::u16string_view file, std::u16string_view printer);

// "Cartridge": two numbers split at "-"; a field that is not a number is 0, a "-" first gives 0 and 0.
std::array<int, 2> SplitCartridge(std::u16string_view text);
// "TonerStatus": four numbers split at "-"; missing fields are 0, fields after the fourth ignored.
std::array<int, 4> SplitTonerStatus(std::u16string_view text);
// Whether "Model" names one of the models with a picture set of their own.
bool HasModelPictures(std::u16string_view model);

inline constexpr int kKeepPicture = -1;

struct PopupChoice {
    std::u16string title;
    std::u16string description;
    int picture = kKeepPicture;  // picture number before the offsets, or kKeepPicture
};

// The title, description and picture for the section, with the toner-low overlay applied. Writes the
// debug texts of the power-off and pause states.
PopupChoice ChoosePopupDisplay(const PopupSection& section, const PopupStrings& load);

// The "GIF" resource number of a picture: 48 above for the models with their own set, then 100 above
// for an LCD panel, 300 for a PAD and 200 for an ADF.
int PictureResourceNumber(int picture, bool modelPictures, int panelKind);

// The four toner values as shown (C, M, K, Y): the percent sign after each, or before with
// `percentFirst`; when K is then only the sign, string 1012 for all four.
std::array<std::u16string, 4> TonerValuesShown(const std::array<std::u16string, 4>& remain, bool percentFirst,
                                              const PopupStrings& load);

// The toner line for control 1021: string 1012 alone for a printer that does not answer or is busy
// (126; 240 with 128 or 129), otherwise the four colours with their values; at most 259 characters.
std::u16string TonerLine(const PopupSection& section, const std::array<std::u16string, 4>& shown,
                         const PopupStrings& load);

// Text limits of the window's buffers, in characters.
inline constexpr size_t kPopupTitleChars = 255;
inline constexpr size_t kPopupDescriptionChars = 1023;
inline constexpr size_t kPopupTonerChars = 63;
inline constexpr size_t kPopupTonerLineChars = 259;

// What a new pop-up's first refresh shows for the printer, without a window: the picture is the
// resource number after the offsets (or kKeepPicture) and the model picture set follows "Model".
struct PopupView {
    std::u16string title;
    std::u16string description;
    int picture = kKeepPicture;
    std::u16string tonerLine;
};
PopupView FirstRefreshView(std::u16string_view file, std::u16string_view printer, bool percentFirst,
                           const PopupStrings& load);
