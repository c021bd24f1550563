// The monitor window's interface: its class, messages, commands and timer, and the resource ids of
// the language library it draws its dialogs, strings and pictures from.
#pragma once

#include "base/types.h"
#include "smcommon/popup_messages.h"

inline constexpr char16_t kMonitorClass[] = u"KRM7300StatusMonitor";
inline constexpr char16_t kMonitorMutex[] = u"VEXO KRM7300ADN";
inline constexpr char16_t kPopupProgram[] = u"StatusPopup.exe";
// The command line that starts the monitor without its immediate first poll.
inline constexpr char16_t kNoFirstPoll[] = u"-RZ4071";

// Messages of the monitor window (WM_SM_QUERY_MSG and WM_SM_PRINTER_STATUS: query_thread.h).
inline constexpr UINT WM_SM_DEACTIVATE = 1025;
inline constexpr UINT WM_SM_ACTIVATE = 1026;
inline constexpr UINT WM_SM_EXIT = 1034;
inline constexpr UINT WM_SM_PRINT_START = 1044;
// The pop-up's class and messages: smcommon/popup_messages.h.

inline constexpr UINT_PTR kPollTimer = 2001;
inline constexpr UINT kPollIntervalMs = 2000;

// Commands.
inline constexpr UINT ID_ABOUT_DLG_OPEN = 32773;
inline constexpr UINT ID_ABOUT_DLG_END = 32771;
inline constexpr UINT ID_WEBSITE = 32772;
inline constexpr UINT ID_EXIT = 32774;
inline constexpr UINT ID_PORT_INFO = 32775;
inline constexpr UINT ID_OPEN_POPUP = 32776;

// Templates and controls.
inline constexpr UINT IDD_MONITOR = 102;
inline constexpr UINT IDD_ABOUT = 104;
inline constexpr UINT IDD_PORT_INFO = 159;
inline constexpr int IDC_REFRESH = 1000, IDC_ABOUT = 1001, IDC_LIST = 1002, IDC_STATUS_TEXT = 1126, IDC_CLOSE_BOX = 1127;
inline constexpr int IDC_ABOUT_OK = 1004, IDC_ABOUT_TEXT = 1006, IDC_ABOUT_VERSION = 1007, IDC_ABOUT_COPYRIGHT = 1008,
                     IDC_ABOUT_CLOSE = 1128;
inline constexpr int IDC_PORT_TEXT = 1129, IDC_PORT_OK = 1130, IDC_PORT_CLOSE = 1131, IDC_PORT_TITLE = 1133;

// Strings.
inline constexpr UINT IDS_ABOUT_TITLE = 1003, IDS_ABOUT_TEXT = 1006, IDS_ABOUT_COPYRIGHT = 1008, IDS_WEBSITE = 1011,
                      IDS_POPUP_TITLE = 1014, IDS_MONITOR_TITLE = 1114, IDS_COLUMN_PRINTER = 1115,
                      IDS_COLUMN_STATUS = 1116, IDS_COLUMN_PORT = 1118, IDS_IP_ADDRESS = 1126;
inline constexpr char16_t kAboutVersion[] = u"7.1.3.1";

// Pictures.
inline constexpr UINT IDI_MONITOR = 128;
inline constexpr UINT IDB_MONITOR_BACKGROUND = 131, IDB_DIALOG_BACKGROUND = 139;
