// The general page (template 111): copies, collation, two-sided printing, reverse order and print mode,
// with the favourite settings; and the state the other pages share with it.
#pragma once

#include <memory>

#include "base/types.h"
#include "driverui/control_wrappers.h"
#include "driverui/option_model.h"
#include "driverui/page_services.h"
#include "driverui/paper_page.h"
#include "driverui/ui_context.h"

namespace driverui {

// The calling thread's general page record (cell 0), also read by CommitDevMode.
class GeneralPageState : public PageState {
public:
    IntSpin copiesSpin;             // 1020, its buddy the copies edit
    IntEdit copiesEdit;             // 1019: 1 to 999, no decimals, at most 3 characters
    DlgCtrl favourites;             // 1009
    CheckList duplexGroup;          // 1240: 1240, 1125, 1241
    CheckList printModeGroup;       // 1242: 1242, 1243, 1244
    RadioList buttons[8];           // 1243, 1242, 1244, 1008, 1394, 1422, 1463, 1464
    DlgCtrl saveButton;             // 1181
    DlgCtrl deleteButton;           // 1182
    HWND page = nullptr;
    std::unique_ptr<OptionModelHolder> holder;   // made at the page's first initialisation
    WCHAR lastFavouriteName[MAX_PATH] = {};
    BYTE closeUp = 0;               // an item was chosen from the dropped list
    int duplexAvailable = 1;
    HWND tooltips[3] = {};          // of the icons 1447, 1448, 1449
    RadioList duplexButtons[3];     // 1240, 1125, 1241: the two-sided group's members

    RadioList& button(int controlId);
};

GeneralPageState* GetGeneralPageState();

// Shows the settings in every control and applies the two-sided rules again.
void RefreshGeneralPage(GeneralPageState* state);
// The settings no longer match the favourite shown: the box shows the custom-settings name.
void MarkSettingsModified(GeneralPageState* state);
// FALSE for two-sided dmDuplex 2 or 3 with media 2, 255, 257, 258, 259, 263, 265 or 266.
BOOL IsDuplexAllowedForMedia(SHORT duplex, SHORT mediaType);

// The page's context (its DWLP_USER); null before WM_INITDIALOG.
UiContext* GeneralPageContext(const GeneralPageState* state);

// Telling the sheet that a page changed something.
void TellSheetChanged(HWND page);

// Control ids of template 111.
inline constexpr int kFavouritesBox = 1009;
inline constexpr int kSaveFavourite = 1181;
inline constexpr int kDeleteFavourite = 1182;
inline constexpr int kDefaults = 1064;
inline constexpr int kCopiesEdit = 1019;
inline constexpr int kCopiesSpin = 1020;
inline constexpr int kCopiesLabel = 1018;
inline constexpr int kCollate = 1008;
inline constexpr int kOneSided = 1240;
inline constexpr int kLongEdge = 1125;
inline constexpr int kShortEdge = 1241;
inline constexpr int kReverseOrder = 1394;
inline constexpr int kPrintMode0 = 1242;
inline constexpr int kPrintMode1 = 1243;
inline constexpr int kPrintMode2 = 1244;
inline constexpr int kDuplexIcon = 1447;
inline constexpr int kReverseIcon = 1448;
inline constexpr int kCollateIcon = 1449;
inline constexpr int kDuplexPicture = 1453;
inline constexpr int kCollatePicture = 1176;

}  // namespace driverui
