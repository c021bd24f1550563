// The identifiers of the manager's resource library: its dialogs, controls, strings, bitmaps and icon.
#pragma once

#include "base/types.h"

namespace scanrelay {

// Holds the numbers by which the code loads dialogs, strings, bitmaps and the icon and finds the
// controls inside a dialog, so each must agree with the resource library. A number may recur
// between kinds, since each kind is looked up on its own: 8006 is a progress bar control, a string
// and the settings icon. Within one kind of resource, or within one dialog, a number has to stay
// unique.
inline constexpr UINT IDD_SETTINGS = 8000;
inline constexpr UINT IDD_PROGRESS = 8002;
inline constexpr UINT IDD_OPENING_IMAGE = 8003;
inline constexpr UINT IDD_ERROR = 8004;
inline constexpr UINT IDD_MANUAL_DUPLEX = 10449;

// Settings window.
inline constexpr UINT IDC_FOLDER_LABEL = 8000;
inline constexpr UINT IDC_FOLDER = 8001;
inline constexpr UINT IDC_CHOOSE = 8002;
inline constexpr UINT IDC_AUTO_OPEN = 8004;
inline constexpr UINT IDC_OPEN_FOLDER = 8008;
inline constexpr UINT IDC_HELP_BUTTON = 57670;

// Progress window.
inline constexpr UINT IDC_PROGRESS_TEXT = 8005;
inline constexpr UINT IDC_PROGRESS_BAR = 8006;
inline constexpr UINT IDC_PAGE_COUNT = 8009;
inline constexpr UINT IDC_PAGE_LABEL = 8010;

// Error window and manual-duplex prompt.
inline constexpr UINT IDC_ERROR_TEXT = 8007;
inline constexpr UINT IDC_DUPLEX_TEXT = 10448;

inline constexpr UINT IDS_FOLDER_LABEL = 8006;
inline constexpr UINT IDS_CHOOSE = 8007;
inline constexpr UINT IDS_AUTO_OPEN = 8008;
inline constexpr UINT IDS_HELP = 8009;
inline constexpr UINT IDS_CANCEL = 8010;
inline constexpr UINT IDS_OK = 8011;
inline constexpr UINT IDS_PROGRESS = 8012;
inline constexpr UINT IDS_CANCELLING = 8013;
inline constexpr UINT IDS_ERROR_TITLE = 8014;
// CheckSaveFolder returns this string id and the next three as its error result, with 0 for a
// folder that passed, so none of the four may become 0.
inline constexpr UINT IDS_FOLDER_EMPTY = 8015;
inline constexpr UINT IDS_FOLDER_BAD = 8016;
inline constexpr UINT IDS_FOLDER_LONG = 8022;
inline constexpr UINT IDS_FOLDER_UNWRITABLE = 8021;
inline constexpr UINT IDS_OPEN_FOLDER = 8027;
inline constexpr UINT IDS_DUPLEX_TITLE = 8028;
inline constexpr UINT IDS_DUPLEX_TEXT = 8029;
inline constexpr UINT IDS_PAGE_LABEL = 8030;

inline constexpr UINT IDB_SKIN_NORMAL = 10429;
inline constexpr UINT IDB_SKIN_DOWN = 10430;
inline constexpr UINT IDB_SKIN_OVER = 10431;
inline constexpr UINT IDB_SKIN_DISABLED = 10432;
inline constexpr UINT IDB_ERROR_BACKGROUND = 10439;
inline constexpr UINT IDI_SETTINGS = 8006;

// Closes the manual-duplex prompt.
inline constexpr UINT WM_CLOSE_DUPLEX = 0x568;

}  // namespace scanrelay
