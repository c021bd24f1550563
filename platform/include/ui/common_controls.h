// The common controls: list views, trackbars, up-downs, progress bars, tabs, tooltips, links and rich
// edits, with their styles, messages, notifications and records.
#pragma once

#include <cstddef>

#include "base/records.h"
#include "base/types.h"
#include "ui/message_queue.h"
#include "ui/messages.h"

// Gives callers the vocabulary for driving the common controls through window messages. A window
// is created with one of these class names, is sent the control's messages, often with a record's
// address in lParam, and reports back through WM_NOTIFY with records that begin with an NMHDR.
// Mask members or flags in many records say which other members count, so they are set before the
// record is sent. The size and offset assertions hold the records to the 64-bit layout. Message
// numbers are unique only within a control, so a message means something only together with the
// class of the window it goes to.
inline constexpr const char16_t* WC_LISTVIEWW = u"SysListView32";
inline constexpr const char16_t* TRACKBAR_CLASSW = u"msctls_trackbar32";
inline constexpr const char16_t* UPDOWN_CLASSW = u"msctls_updown32";
inline constexpr const char16_t* PROGRESS_CLASSW = u"msctls_progress32";
inline constexpr const char16_t* WC_TABCONTROLW = u"SysTabControl32";
inline constexpr const char16_t* TOOLTIPS_CLASSW = u"tooltips_class32";
inline constexpr const char16_t* WC_LINK = u"SysLink";
inline constexpr const char16_t* RICHEDIT_CLASSW = u"RichEdit20W";
inline constexpr const char16_t* MSFTEDIT_CLASS = u"RICHEDIT50W";

// ---- Generic notifications
inline constexpr UINT NM_FIRST = 0;
// Notification codes are negative numbers held in a UINT, so -1 is 0xFFFFFFFF. Compare them as
// unsigned values; a test such as "code < 0" is false for all of them.
inline constexpr UINT NM_OUTOFMEMORY = static_cast<UINT>(-1);
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT NM_RETURN = static_cast<UINT>(-4);
inline constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
inline constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7);
inline constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);
// The control acts on the CDRF_* value the handler returns. A dialog procedure has to store that
// value in DWLP_MSGRESULT and return TRUE, since its own return value only says whether it handled
// the message.
inline constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);

// ---- Custom draw
inline constexpr DWORD CDDS_PREPAINT = 0x00000001;
inline constexpr DWORD CDDS_POSTPAINT = 0x00000002;
inline constexpr DWORD CDDS_ITEM = 0x00010000;
inline constexpr DWORD CDDS_SUBITEM = 0x00020000;
// Stages are built from bits: an item's prepaint is 0x00010001, and a subitem's prepaint adds
// CDDS_SUBITEM to make 0x00030001. Compare the whole stage, because testing the CDDS_PREPAINT bit
// alone matches the control, item and subitem stages alike.
inline constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
inline constexpr UINT CDIS_SELECTED = 0x0001;
inline constexpr UINT CDIS_GRAYED = 0x0002;
inline constexpr UINT CDIS_DISABLED = 0x0004;
inline constexpr UINT CDIS_CHECKED = 0x0008;
inline constexpr UINT CDIS_FOCUS = 0x0010;
inline constexpr UINT CDIS_HOT = 0x0040;
// Both special values have a nonzero top byte, which an RGB colour leaves at zero, so neither can
// be mistaken for a real colour such as white, 0x00FFFFFF.
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;
inline constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
inline constexpr LRESULT CDRF_NEWFONT = 0x00000002;
inline constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
inline constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
// Without this answer at CDDS_PREPAINT the control sends no item stages for that paint, so
// per-item colouring never gets its turn.
inline constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
// Shares its value with CDRF_NOTIFYITEMDRAW; the stage being answered tells them apart. Returned
// at CDDS_PREPAINT it asks for the items, and at CDDS_ITEMPREPAINT for the subitems of that item.
inline constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x00000020;

// WM_NOTIFY passes the address of this record in lParam. The header comes first so that the same
// pointer can be read as an NMHDR to find the code before it is cast to the full record.
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage;
    HDC hdc;
    RECT rc;
    DWORD_PTR dwItemSpec;
    UINT uItemState;
    LPARAM lItemlParam;
};
// NMHDR takes 24 bytes and dwDrawStage ends at 28, so 4 bytes of padding bring the handle to 32.
// The rectangle fills 40 to 56, which puts dwItemSpec at 56.
static_assert(sizeof(NMCUSTOMDRAW) == 80 && offsetof(NMCUSTOMDRAW, hdc) == 32 && offsetof(NMCUSTOMDRAW, dwItemSpec) == 56);

// ---- InitCommonControlsEx
struct INITCOMMONCONTROLSEX {
    // The caller stores sizeof(INITCOMMONCONTROLSEX) here before the call; it identifies the
    // layout of the record.
    DWORD dwSize;
    DWORD dwICC;
};
inline constexpr DWORD ICC_LISTVIEW_CLASSES = 0x00000001;
inline constexpr DWORD ICC_TREEVIEW_CLASSES = 0x00000002;
inline constexpr DWORD ICC_BAR_CLASSES = 0x00000004;
inline constexpr DWORD ICC_TAB_CLASSES = 0x00000008;
inline constexpr DWORD ICC_UPDOWN_CLASS = 0x00000010;
inline constexpr DWORD ICC_PROGRESS_CLASS = 0x00000020;
// Covers the low eight bits, so it includes the list view, tree view, bar, tab, up-down and
// progress values above. ICC_STANDARD_CLASSES and ICC_LINK_CLASS lie outside it and must be added
// with |.
inline constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
inline constexpr DWORD ICC_STANDARD_CLASSES = 0x00004000;
inline constexpr DWORD ICC_LINK_CLASS = 0x00008000;

// ---- List view
inline constexpr DWORD LVS_ICON = 0x0000;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SMALLICON = 0x0002;
inline constexpr DWORD LVS_LIST = 0x0003;
// The view is a two-bit number, not a set of flags: LVS_LIST (3) contains the bits of both
// LVS_REPORT (1) and LVS_SMALLICON (2). Mask the style with this value and compare the result.
inline constexpr DWORD LVS_TYPEMASK = 0x0003;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_SORTASCENDING = 0x0010;
inline constexpr DWORD LVS_SORTDESCENDING = 0x0020;
inline constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
inline constexpr DWORD LVS_NOLABELWRAP = 0x0080;
inline constexpr DWORD LVS_AUTOARRANGE = 0x0100;
inline constexpr DWORD LVS_EDITLABELS = 0x0200;
inline constexpr DWORD LVS_OWNERDATA = 0x1000;
inline constexpr DWORD LVS_NOSCROLL = 0x2000;
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr UINT ODT_LISTVIEW = 102;  // the DRAWITEMSTRUCT control type of an owner-drawn list view
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;
// Extended list view styles are a separate set from the LVS_* window styles and reuse their bits:
// LVS_EX_CHECKBOXES and LVS_SINGLESEL are both 0x0004. They are set with
// LVM_SETEXTENDEDLISTVIEWSTYLE, not passed to window creation.
inline constexpr DWORD LVS_EX_GRIDLINES = 0x00000001;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x00000004;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x00000020;
inline constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x00000040;
inline constexpr DWORD LVS_EX_DOUBLEBUFFER = 0x00010000;

inline constexpr UINT LVM_FIRST = 0x1000;
inline constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
inline constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;
inline constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
inline constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
inline constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
// The search starts after the index in wParam, so -1 includes the first item, and the answer is -1
// when nothing matches. To walk the selection, pass each index found back in with LVNI_SELECTED.
inline constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;
// The RECT is input as well as output: its left member holds an LVIR_* code before the message is
// sent and is then overwritten, so set it again for each call.
inline constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;
inline constexpr UINT LVM_GETITEMPOSITION = LVM_FIRST + 16;
inline constexpr UINT LVM_HITTEST = LVM_FIRST + 18;
inline constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;
inline constexpr UINT LVM_SCROLL = LVM_FIRST + 20;
inline constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
inline constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
inline constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;
inline constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
inline constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
inline constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
inline constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
inline constexpr UINT LVM_GETTEXTCOLOR = LVM_FIRST + 35;
inline constexpr UINT LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
inline constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;
inline constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;
// wParam is a mask of the styles to change and lParam their new values. A zero mask replaces the
// whole set, which clears styles that lParam leaves out.
inline constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;
inline constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
// Before the call, the RECT's left holds the LVIR_* code and its top the one-based subitem index;
// both are replaced by coordinates.
inline constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;
inline constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
inline constexpr UINT LVM_GETITEMW = LVM_FIRST + 75;
inline constexpr UINT LVM_SETITEMW = LVM_FIRST + 76;
// The answer is the index the item really got, or -1 on failure. In a sorted list it can differ
// from the iItem asked for, so use the answer when setting subitem texts afterwards.
inline constexpr UINT LVM_INSERTITEMW = LVM_FIRST + 77;
inline constexpr UINT LVM_GETCOLUMNW = LVM_FIRST + 95;
inline constexpr UINT LVM_SETCOLUMNW = LVM_FIRST + 96;
inline constexpr UINT LVM_INSERTCOLUMNW = LVM_FIRST + 97;
inline constexpr UINT LVM_GETITEMTEXTW = LVM_FIRST + 115;
inline constexpr UINT LVM_SETITEMTEXTW = LVM_FIRST + 116;

inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIS_CUT = 0x0004;
inline constexpr UINT LVIS_DROPHILITED = 0x0008;
// Bits 12 to 15 hold a one-based state image number, with 0 for no image. It is a number, not four
// flags, so shift it down before comparing.
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
// Moves an image number into the LVIS_STATEIMAGEMASK bits: 1 gives 0x1000 and 2 gives 0x2000. Only
// 0 to 15 fit; 16 would give 0x10000, outside the mask.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
inline constexpr UINT LVNI_ALL = 0x0000;
inline constexpr UINT LVNI_FOCUSED = 0x0001;
inline constexpr UINT LVNI_SELECTED = 0x0002;
inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_LABEL = 2;
inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;
inline constexpr UINT LVCF_SUBITEM = 0x0008;
inline constexpr UINT LVHT_ONITEMICON = 0x0002;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
// The union of the icon, label and state icon bits (2 + 4 + 8), so a test with & succeeds for a
// hit on any of these parts.
inline constexpr UINT LVHT_ONITEM = 0x000E;
inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;

// The codes count down from here, and unsigned arithmetic wraps in a defined way: LVN_ITEMCHANGED
// is -101, or 0xFFFFFF9B.
inline constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
// Sent before the change takes place; a handler that returns TRUE prevents it. LVN_ITEMCHANGED
// follows a change that went through, and its answer is ignored.
inline constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
inline constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
inline constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
inline constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
inline constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
inline constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
inline constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;

// When setting an item, mask (LVIF_*) names the members the control reads; when getting one, the
// members to be filled in. A member whose bit is left out is ignored, even if it holds a value.
struct LVITEMW {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    // Limits which bits of state are read or changed. With LVIS_SELECTED here, an item's focus and
    // tick image stay as they were whatever state contains.
    UINT stateMask;
    // When text is fetched this points to the caller's buffer of cchTextMax characters.
    // LVM_GETITEMW may redirect the pointer to text the control holds, so read the result through
    // pszText and not through the buffer.
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
    int iGroupId;
    UINT cColumns;
    UINT* puColumns;
    int* piColFmt;
    int iGroup;
};
// Five 4-byte members end at 20, so padding places pszText at 24; cchTextMax and iImage fill 32 to
// 40, just before lParam.
static_assert(sizeof(LVITEMW) == 88 && offsetof(LVITEMW, pszText) == 24 && offsetof(LVITEMW, lParam) == 40);

struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
    int cxMin;
    int cxDefault;
    int cxIdeal;
};
static_assert(sizeof(LVCOLUMNW) == 56 && offsetof(LVCOLUMNW, pszText) == 16);

struct NMLISTVIEW {
    NMHDR hdr;
    // An index of -1 means that the change applies to all items, so check it before using it to
    // look up an item.
    int iItem;
    int iSubItem;
    // A state change is found by comparing this with uOldState when uChanged contains LVIF_STATE.
    // An item has just become selected when LVIS_SELECTED is set here and clear in uOldState.
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
};
static_assert(sizeof(NMLISTVIEW) == 64 && offsetof(NMLISTVIEW, uChanged) == 40 && offsetof(NMLISTVIEW, lParam) == 56);

// Repeats the members of NMLISTVIEW in the same order and adds the key flags at offset 64, so the
// shared members have the same offsets in both records.
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
};
static_assert(sizeof(NMITEMACTIVATE) == 72);

// The caller fills pt in client coordinates, and the control answers in flags and iItem, with -1
// for no item. Use LVM_SUBITEMHITTEST when iSubItem is needed.
struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
    int iGroup;
};
static_assert(sizeof(LVHITTESTINFO) == 24);

struct NMLVCUSTOMDRAW {
    // Kept as the first member so that the record can be read as an NMCUSTOMDRAW, and through it
    // as an NMHDR.
    NMCUSTOMDRAW nmcd;
    // The handler writes the colours at an item or subitem prepaint stage, and the control then
    // draws with them. Colours set for one subitem can carry over to the next, so set them again
    // for each.
    COLORREF clrText;
    COLORREF clrTextBk;
    int iSubItem;
    DWORD dwItemType;
    COLORREF clrFace;
    int iIconEffect;
    int iIconPhase;
    int iPartId;
    int iStateId;
    RECT rcText;
    UINT uAlign;
};
static_assert(sizeof(NMLVCUSTOMDRAW) == 136 && offsetof(NMLVCUSTOMDRAW, clrText) == 80);

// ---- Trackbar
inline constexpr DWORD TBS_AUTOTICKS = 0x0001;
inline constexpr DWORD TBS_VERT = 0x0002;
// Zero, like TBS_BOTTOM, so a test with & can never find it. A trackbar is horizontal when
// TBS_VERT is absent.
inline constexpr DWORD TBS_HORZ = 0x0000;
inline constexpr DWORD TBS_TOP = 0x0004;
inline constexpr DWORD TBS_BOTTOM = 0x0000;
inline constexpr DWORD TBS_BOTH = 0x0008;
inline constexpr DWORD TBS_NOTICKS = 0x0010;
inline constexpr DWORD TBS_NOTHUMB = 0x0080;
inline constexpr UINT TBM_GETPOS = WM_USER;
// The same number as PBM_SETRANGE and TTM_ACTIVATE, which also count from WM_USER. Sent to the
// wrong kind of control, it is taken for that control's message instead of being rejected.
inline constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
inline constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
inline constexpr UINT TBM_SETPOS = WM_USER + 5;
// lParam packs the minimum in the low word and the maximum in the high word: 0 to 100 is
// 0x00640000. Limits beyond 16 bits need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
inline constexpr UINT TBM_SETRANGE = WM_USER + 6;
inline constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
inline constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
inline constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
inline constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
inline constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
inline constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
// The TB_* codes arrive in the low word of wParam of WM_HSCROLL or WM_VSCROLL, not through
// WM_NOTIFY.
inline constexpr WORD TB_LINEUP = 0;
inline constexpr WORD TB_LINEDOWN = 1;
inline constexpr WORD TB_PAGEUP = 2;
inline constexpr WORD TB_PAGEDOWN = 3;
// Only this code and TB_THUMBTRACK carry the position in the high word of wParam. For the others,
// ask the control with TBM_GETPOS.
inline constexpr WORD TB_THUMBPOSITION = 4;
inline constexpr WORD TB_THUMBTRACK = 5;
inline constexpr WORD TB_TOP = 6;
inline constexpr WORD TB_BOTTOM = 7;
inline constexpr WORD TB_ENDTRACK = 8;

// ---- Up-down
inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
inline constexpr DWORD UDS_ALIGNLEFT = 0x0008;
inline constexpr DWORD UDS_AUTOBUDDY = 0x0010;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;
inline constexpr DWORD UDS_HORZ = 0x0040;
inline constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
// Packs the limits the other way round from TBM_SETRANGE: the maximum is in the low word and the
// minimum in the high word, so 0 to 100 is 0x00000064.
inline constexpr UINT UDM_SETRANGE = WM_USER + 101;
inline constexpr UINT UDM_GETRANGE = WM_USER + 102;
inline constexpr UINT UDM_SETPOS = WM_USER + 103;
// The position is in the low word of the answer, and a nonzero high word signals an error. Cast
// the low word to a signed 16-bit value when the range goes below zero.
inline constexpr UINT UDM_GETPOS = WM_USER + 104;
inline constexpr UINT UDM_SETBUDDY = WM_USER + 105;
inline constexpr UINT UDM_GETBUDDY = WM_USER + 106;
inline constexpr UINT UDM_SETACCEL = WM_USER + 107;
// Takes the full 32-bit minimum in wParam and the maximum in lParam, with no packing into words.
inline constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
inline constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
inline constexpr UINT UDM_SETPOS32 = WM_USER + 113;
inline constexpr UINT UDM_GETPOS32 = WM_USER + 114;
inline constexpr UINT UDN_FIRST = static_cast<UINT>(-721);
// Sent before the position changes, with the current position in iPos and the proposed step in
// iDelta. The handler may alter iDelta, or return nonzero to refuse the step.
inline constexpr UINT UDN_DELTAPOS = UDN_FIRST - 1;
struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
static_assert(sizeof(NMUPDOWN) == 32 && offsetof(NMUPDOWN, iDelta) == 28);
// One step of the acceleration table passed with UDM_SETACCEL: after the arrow has been held for
// nSec seconds, the position moves by nInc. Entries go in ascending order of nSec; {0, 1} then {2,
// 5} moves by 1 at first and by 5 after two seconds.
struct UDACCEL {
    UINT nSec;
    UINT nInc;
};

// ---- Progress bar
inline constexpr DWORD PBS_SMOOTH = 0x01;
inline constexpr DWORD PBS_VERTICAL = 0x04;
inline constexpr UINT PBM_SETRANGE = WM_USER + 1;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;
inline constexpr UINT PBM_DELTAPOS = WM_USER + 3;
inline constexpr UINT PBM_SETSTEP = WM_USER + 4;
// Advances by the amount set with PBM_SETSTEP and starts again from the minimum once the range is
// passed, so it suits repeated progress more than a final "done" state.
inline constexpr UINT PBM_STEPIT = WM_USER + 5;
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
inline constexpr UINT PBM_GETRANGE = WM_USER + 7;
inline constexpr UINT PBM_GETPOS = WM_USER + 8;
inline constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
// Not counted from WM_USER as the other progress messages are: its value is 0x2001, not the one
// after PBM_SETBARCOLOR.
inline constexpr UINT PBM_SETBKCOLOR = 0x2000 + 1;
struct PBRANGE {
    int iLow;
    int iHigh;
};

// ---- Tab control
inline constexpr DWORD TCS_BUTTONS = 0x0100;
inline constexpr DWORD TCS_MULTILINE = 0x0200;
inline constexpr DWORD TCS_FIXEDWIDTH = 0x0400;
inline constexpr DWORD TCS_FOCUSNEVER = 0x8000;
inline constexpr DWORD TCS_TOOLTIPS = 0x4000;
inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
// Converts the RECT in place. With wParam FALSE it turns the control's window rectangle into the
// area left for page content; with TRUE it goes the other way, from content area to the window
// size needed.
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
inline constexpr UINT TCM_GETITEMW = TCM_FIRST + 60;
inline constexpr UINT TCM_SETITEMW = TCM_FIRST + 61;
inline constexpr UINT TCM_INSERTITEMW = TCM_FIRST + 62;
inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
// This is 0x0008, whereas LVIF_PARAM is 0x0004. The LVIF_* and TCIF_* masks must not be mixed,
// although their text and image bits agree.
inline constexpr UINT TCIF_PARAM = 0x0008;
inline constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
// Follows a change of tab by the user. TCM_SETCURSEL does not send it, so code that selects a tab
// itself must also switch the page itself.
inline constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
// Sent while the old tab is still current; returning TRUE keeps the selection where it is.
inline constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;
struct TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
static_assert(sizeof(TCITEMW) == 40 && offsetof(TCITEMW, pszText) == 16 && offsetof(TCITEMW, lParam) == 32);

// ---- Tooltips
inline constexpr DWORD TTS_ALWAYSTIP = 0x01;
inline constexpr DWORD TTS_NOPREFIX = 0x02;
inline constexpr DWORD TTS_BALLOON = 0x40;
// Makes uId a window handle, and the tool is then that whole window instead of the rect area.
// Without this flag uId is an identifier chosen by the caller.
inline constexpr UINT TTF_IDISHWND = 0x0001;
inline constexpr UINT TTF_CENTERTIP = 0x0002;
inline constexpr UINT TTF_RTLREADING = 0x0004;
// Lets the tooltip watch the tool window's mouse messages itself. Without it, the owner has to
// pass them on with TTM_RELAYEVENT or the tip does not appear on hovering.
inline constexpr UINT TTF_SUBCLASS = 0x0010;
inline constexpr UINT TTF_TRACK = 0x0020;
inline constexpr UINT TTF_ABSOLUTE = 0x0080;
inline constexpr UINT TTF_TRANSPARENT = 0x0100;
inline constexpr int TTDT_AUTOMATIC = 0;
inline constexpr int TTDT_RESHOW = 1;
inline constexpr int TTDT_AUTOPOP = 2;
inline constexpr int TTDT_INITIAL = 3;
inline constexpr UINT TTM_ACTIVATE = WM_USER + 1;
inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
inline constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
inline constexpr UINT TTM_TRACKACTIVATE = WM_USER + 17;
inline constexpr UINT TTM_TRACKPOSITION = WM_USER + 18;
inline constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
inline constexpr UINT TTM_GETTIPBKCOLOR = WM_USER + 22;
inline constexpr UINT TTM_GETTIPTEXTCOLOR = WM_USER + 23;
inline constexpr UINT TTM_GETMAXTIPWIDTH = WM_USER + 25;
inline constexpr UINT TTM_SETTIPBKCOLOR = WM_USER + 19;
inline constexpr UINT TTM_SETTIPTEXTCOLOR = WM_USER + 20;
// Setting a width also allows line breaks in the tip; a width of -1, the default, keeps the text
// on one line.
inline constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr UINT TTM_POP = WM_USER + 28;
inline constexpr UINT TTM_ADDTOOLW = WM_USER + 50;
inline constexpr UINT TTM_DELTOOLW = WM_USER + 51;
inline constexpr UINT TTM_NEWTOOLRECTW = WM_USER + 52;
inline constexpr UINT TTM_GETTOOLINFOW = WM_USER + 53;
inline constexpr UINT TTM_SETTOOLINFOW = WM_USER + 54;
inline constexpr UINT TTM_GETTEXTW = WM_USER + 56;
inline constexpr UINT TTM_UPDATETIPTEXTW = WM_USER + 57;
inline constexpr UINT TTN_FIRST = static_cast<UINT>(-520);
inline constexpr UINT TTN_GETDISPINFOW = TTN_FIRST - 10;
inline constexpr UINT TTN_NEEDTEXTW = TTN_GETDISPINFOW;
inline constexpr UINT TTN_SHOW = TTN_FIRST - 1;
inline constexpr UINT TTN_POP = TTN_FIRST - 2;
// A marker, not an address: used as lpszText, it makes the control ask for the text through
// TTN_GETDISPINFOW. It must never be read through. It is const and not constexpr because
// reinterpret_cast is not allowed in a constant expression.
inline const LPWSTR LPSTR_TEXTCALLBACKW = reinterpret_cast<LPWSTR>(static_cast<intptr_t>(-1));
// The control finds a tool by hwnd and uId together, so later messages such as TTM_DELTOOLW must
// carry the same pair as TTM_ADDTOOLW. Set cbSize before each use.
struct TTTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
};
using TOOLINFOW = TTTOOLINFOW;
static_assert(sizeof(TTTOOLINFOW) == 72 && offsetof(TTTOOLINFOW, rect) == 24 && offsetof(TTTOOLINFOW, lpszText) == 48);
struct NMTTDISPINFOW {
    NMHDR hdr;
    LPWSTR lpszText;
    // Holds 79 characters and a terminator. For longer text, point lpszText to a string that stays
    // valid after the handler returns.
    WCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
static_assert(sizeof(NMTTDISPINFOW) == 216 && offsetof(NMTTDISPINFOW, szText) == 32 && offsetof(NMTTDISPINFOW, hinst) == 192);

// ---- Links
inline constexpr DWORD LWS_TRANSPARENT = 0x0001;
inline constexpr DWORD LWS_IGNORERETURN = 0x0002;
inline constexpr DWORD LWS_NOPREFIX = 0x0004;
inline constexpr DWORD LWS_USEVISUALSTYLE = 0x0008;
inline constexpr DWORD LWS_USECUSTOMTEXT = 0x0010;
inline constexpr DWORD LWS_RIGHT = 0x0020;
inline constexpr UINT LM_HITTEST = WM_USER + 0x300;
inline constexpr UINT LM_GETIDEALHEIGHT = WM_USER + 0x301;
inline constexpr UINT LM_SETITEM = WM_USER + 0x302;
inline constexpr UINT LM_GETITEM = WM_USER + 0x303;
inline constexpr UINT LIF_ITEMINDEX = 0x00000001;
inline constexpr UINT LIF_STATE = 0x00000002;
inline constexpr UINT LIF_ITEMID = 0x00000004;
inline constexpr UINT LIF_URL = 0x00000008;
inline constexpr UINT LIS_FOCUSED = 0x00000001;
inline constexpr UINT LIS_ENABLED = 0x00000002;
inline constexpr UINT LIS_VISITED = 0x00000004;
// sizeof("://") counts the terminator, hence 4 and a total of 2084 characters.
inline constexpr int L_MAX_URL_LENGTH = 2048 + 32 + 4;  // 2048 + 32 + sizeof("://")
inline constexpr int MAX_LINKID_TEXT = 48;
// The texts are arrays inside the record, so nothing needs freeing, but each record takes over 4
// KB. iLink is the zero-based link number and goes with LIF_ITEMINDEX in mask.
struct LITEM {
    UINT mask;
    int iLink;
    UINT state;
    UINT stateMask;
    WCHAR szID[MAX_LINKID_TEXT];
    WCHAR szUrl[L_MAX_URL_LENGTH];
};
// Four 4-byte members (16), 48 characters (96 bytes) and 2084 characters (4168 bytes) make 4280,
// with no padding.
static_assert(sizeof(LITEM) == 4280);
struct NMLINK {
    NMHDR hdr;
    LITEM item;
};
static_assert(sizeof(NMLINK) == 4304);
struct LHITTESTINFO {
    POINT pt;
    LITEM item;
};
static_assert(sizeof(LHITTESTINFO) == 4288);

// ---- Rich edit
inline constexpr UINT EM_EXGETSEL = WM_USER + 52;
inline constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
inline constexpr UINT EM_EXSETSEL = WM_USER + 55;
inline constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
inline constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
inline constexpr UINT EM_HIDESELECTION = WM_USER + 63;
inline constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
inline constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
// Replaces the whole mask of ENM_* bits. To add a notification, fetch the current mask with
// EM_GETEVENTMASK and combine the two; EN_LINK, for example, is not sent without ENM_LINK.
inline constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
inline constexpr UINT EM_SETTARGETDEVICE = WM_USER + 72;
inline constexpr UINT EM_STREAMIN = WM_USER + 73;
inline constexpr UINT EM_STREAMOUT = WM_USER + 74;
inline constexpr UINT EM_GETTEXTRANGE = WM_USER + 75;
inline constexpr UINT EM_SETOPTIONS = WM_USER + 77;
inline constexpr UINT EM_GETOPTIONS = WM_USER + 78;
inline constexpr UINT EM_AUTOURLDETECT = WM_USER + 91;
inline constexpr UINT EM_GETAUTOURLDETECT = WM_USER + 92;
inline constexpr UINT EM_GETTEXTEX = WM_USER + 94;
inline constexpr UINT EM_GETTEXTLENGTHEX = WM_USER + 95;
inline constexpr UINT EM_SETTEXTEX = WM_USER + 97;
inline constexpr WORD EN_MSGFILTER = 0x0700;
inline constexpr WORD EN_SELCHANGE = 0x0702;
inline constexpr WORD EN_LINK = 0x070B;
inline constexpr DWORD ENM_NONE = 0x00000000;
inline constexpr DWORD ENM_CHANGE = 0x00000001;
inline constexpr DWORD ENM_UPDATE = 0x00000002;
inline constexpr DWORD ENM_SCROLL = 0x00000004;
inline constexpr DWORD ENM_KEYEVENTS = 0x00010000;
inline constexpr DWORD ENM_MOUSEEVENTS = 0x00020000;
inline constexpr DWORD ENM_SELCHANGE = 0x00080000;
inline constexpr DWORD ENM_LINK = 0x04000000;
inline constexpr DWORD ES_SAVESEL = 0x00008000;
inline constexpr DWORD ES_SUNKEN = 0x00004000;
inline constexpr DWORD ES_DISABLENOSCROLL = 0x00002000;
inline constexpr UINT SF_TEXT = 0x0001;
inline constexpr UINT SF_RTF = 0x0002;
// Not a format by itself: it is combined with SF_TEXT, giving 0x0011, to stream UTF-16 text.
inline constexpr UINT SF_UNICODE = 0x0010;
inline constexpr UINT SFF_SELECTION = 0x8000;
inline constexpr DWORD AURL_ENABLEURL = 1;
inline constexpr DWORD GT_DEFAULT = 0;
// Turns each paragraph's CR into CR LF, so the text grows: "a", CR, "b" goes from 3 characters to
// 4. Measure with GTL_USECRLF as well, or the buffer comes out too short.
inline constexpr DWORD GT_USECRLF = 1;
inline constexpr DWORD GT_SELECTION = 2;
inline constexpr DWORD GT_RAWTEXT = 4;
inline constexpr DWORD GT_NOHIDDENTEXT = 8;
inline constexpr DWORD GTL_DEFAULT = 0;
inline constexpr DWORD GTL_USECRLF = 1;
inline constexpr DWORD GTL_PRECISE = 2;
inline constexpr DWORD GTL_CLOSE = 4;
inline constexpr DWORD GTL_NUMCHARS = 8;
inline constexpr DWORD GTL_NUMBYTES = 16;
inline constexpr DWORD ST_DEFAULT = 0;
inline constexpr DWORD ST_KEEPUNDO = 1;
inline constexpr DWORD ST_SELECTION = 2;
inline constexpr DWORD ST_NEWCHARS = 4;
inline constexpr DWORD ST_UNICODE = 8;
inline constexpr UINT CP_UNICODE = 1200;  // the text is UTF-16, not bytes of a code page
// The rich edit control's records are packed to 4 bytes, as its platform header declares them, so
// a pointer after a DWORD sits at offset 12, not 16.
#pragma pack(push, 4)
struct CHARRANGE {
    LONG cpMin;
    LONG cpMax;
};
using EDITSTREAMCALLBACK = DWORD (*)(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done);
// The control calls pfnCallback repeatedly, passing dwCookie through unchanged, and the callback
// reports the bytes it moved in *done. A nonzero return stops the transfer and ends up in dwError;
// when streaming in, zero bytes mark the end.
struct EDITSTREAM {
    DWORD_PTR dwCookie;
    DWORD dwError;
    EDITSTREAMCALLBACK pfnCallback;
};
static_assert(sizeof(EDITSTREAM) == 20 && offsetof(EDITSTREAM, pfnCallback) == 12);
struct GETTEXTEX {
    DWORD cb;             // bytes in the buffer, terminator included
    DWORD flags;          // GT_*
    UINT codepage;        // CP_UNICODE for UTF-16
    // This and lpUsedDefChar matter only when the text is converted to a code page that may lack
    // some characters; leave both null for CP_UNICODE.
    LPCSTR lpDefaultChar;
    LPBOOL lpUsedDefChar;
};
static_assert(sizeof(GETTEXTEX) == 28 && offsetof(GETTEXTEX, lpDefaultChar) == 12);
struct GETTEXTLENGTHEX {
    DWORD flags;  // GTL_*
    UINT codepage;
};
static_assert(sizeof(GETTEXTLENGTHEX) == 8);
struct SETTEXTEX {
    DWORD flags;  // ST_*
    UINT codepage;
};
static_assert(sizeof(SETTEXTEX) == 8);
// Reports a mouse or similar message over link text: msg, wParam and lParam are those of the
// original message, and chrg gives the link's characters, which EM_GETTEXTRANGE can fetch.
struct ENLINK {
    NMHDR nmhdr;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    CHARRANGE chrg;
};
// NMHDR is declared outside the packed section and keeps its 24 bytes. After msg, wParam follows
// directly at 28, which is not a multiple of 8, so do not hand out plain pointers to such members.
static_assert(sizeof(ENLINK) == 52 && offsetof(ENLINK, wParam) == 28 && offsetof(ENLINK, chrg) == 44);
struct SELCHANGE {
    NMHDR nmhdr;
    CHARRANGE chrg;
    WORD seltyp;
};
static_assert(sizeof(SELCHANGE) == 36 && offsetof(SELCHANGE, seltyp) == 32);
// The caller supplies the buffer, with room for cpMax - cpMin characters and the terminator; the
// record has no member for its size. For 5 to 15 that is 11 characters.
struct TEXTRANGEW {
    CHARRANGE chrg;
    LPWSTR lpstrText;
};
static_assert(sizeof(TEXTRANGEW) == 16);
#pragma pack(pop)

extern "C" {
void InitCommonControls();
// Call this before creating windows of the classes named in dwICC, since creation fails for a
// class that is not registered.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
}

// A list view's tick box is its state image: 1 unticked, 2 ticked.
inline BOOL ListView_GetCheckState(HWND list, UINT item)
{
    // Image 2 gives 2 - 1 = 1 and so TRUE, while image 1 gives 0. With no state image the unsigned
    // subtraction wraps to 0xFFFFFFFF, which also yields FALSE, so an item without a tick box
    // reads as unticked.
    return ((static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK)) >> 12) - 1) == 1;
}

inline void ListView_SetCheckState(HWND list, UINT item, BOOL ticked)
{
    LVITEMW change{};
    // Restricts the change to the state image bits; selection and focus are left alone although
    // state holds zeros for them.
    change.stateMask = LVIS_STATEIMAGEMASK;
    change.state = INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1);
    // SendMessageW returns only after the message has been handled, so passing the address of a
    // local record is sound.
    SendMessageW(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(&change));
}
