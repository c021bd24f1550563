// The control classes: each a CWnd whose members send its class's messages. Owner-drawn buttons and
// lists draw themselves through the reflected WM_DRAWITEM and WM_MEASUREITEM.
#pragma once

#include "afx/wnd.h"
#include "ui/common_controls.h"
#include "ui/controls.h"

// Turns typed calls into window messages: a member packs its arguments into wParam and lParam,
// sends them to its own window and casts the LRESULT back. The classes here add no data of their
// own, so the state lives in the control and the window has to exist before its members are of
// use. Traffic the other way arrives through OnChildNotify, where owner-drawn buttons and lists
// receive the requests their parent was sent. Combo boxes and list boxes share one template that
// differs only in message numbers. Setters that return a value mostly hand back the control's
// previous setting or a status, as the message defines it.
class CButton : public CWnd {
public:
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL pushed) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(pushed)); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // Returns the bitmap the button showed before, or null. Nothing here deletes either handle, so
    // the caller keeps the new one alive while the button shows it and disposes of the old one.
    HBITMAP SetBitmap(HBITMAP bitmap) { return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap))); }
    // An owner-drawn button paints itself here.
    virtual void DrawItem(DRAWITEMSTRUCT*) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CEdit : public CWnd {
public:
    // A count of 0, the default, does not forbid typing: the edit control takes it as a request
    // for its largest limit. The limit applies to what the user enters, not to text set by the
    // program.
    void LimitText(int count = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(count)); }
    void SetLimitText(UINT count) { SendMessage(EM_SETLIMITTEXT, count); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    // Positions are character offsets with `end` exclusive: (2, 5) selects three characters. (0,
    // -1) selects everything, and a start of -1 drops the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
        (void)noScroll;
    }
    void GetSel(int& start, int& end) const
    {
        // The message writes two 32-bit values through the pointers, which avoids the 16-bit
        // halves of its return value, too small for offsets above 65535. Starting from zero gives
        // (0, 0) if nothing answers.
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = static_cast<int>(s);
        end = static_cast<int>(e);
    }
    // With no selection the text is inserted at the caret. `canUndo` decides whether a later Undo
    // can take the replacement back; by default it cannot.
    void ReplaceSel(const WCHAR* text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
    BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    // Passing 0 removes the mask and shows the text as typed.
    void SetPasswordChar(WCHAR c) { SendMessage(EM_SETPASSWORDCHAR, c); }
};

class CStatic : public CWnd {
public:
    // Hands back the icon that was shown before, so a caller that created that one can destroy it;
    // this class does not.
    HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
    HBITMAP SetBitmap(HBITMAP bitmap)
    {
        // The wParam names the kind of image, and the return value is the previous handle of that
        // kind. As with the icon, ownership stays with the caller.
        return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
};

// The members both list kinds share, over their own message numbers.
struct ComboMessages {
    // CListLike reads these names as M::add, M::insert and so on, so a name it uses must exist in
    // both structs with the same meaning. The choice is made at compile time: AddString sends
    // CB_ADDSTRING for a CComboBox.
    static constexpr UINT add = CB_ADDSTRING, insert = CB_INSERTSTRING, remove = CB_DELETESTRING, reset = CB_RESETCONTENT,
                          count = CB_GETCOUNT, getSel = CB_GETCURSEL, setSel = CB_SETCURSEL, text = CB_GETLBTEXT,
                          textLength = CB_GETLBTEXTLEN, getData = CB_GETITEMDATA, setData = CB_SETITEMDATA, find = CB_FINDSTRING,
                          findExact = CB_FINDSTRINGEXACT, select = CB_SELECTSTRING;
};
// The list box half of the pair. The two controls number their messages differently, and a CB_
// number sent to a list box would not be understood, so the values must not be mixed.
struct ListBoxMessages {
    static constexpr UINT add = LB_ADDSTRING, insert = LB_INSERTSTRING, remove = LB_DELETESTRING, reset = LB_RESETCONTENT,
                          count = LB_GETCOUNT, getSel = LB_GETCURSEL, setSel = LB_SETCURSEL, text = LB_GETTEXT,
                          textLength = LB_GETTEXTLEN, getData = LB_GETITEMDATA, setData = LB_SETITEMDATA, find = LB_FINDSTRING,
                          findExact = LB_FINDSTRINGEXACT, select = LB_SELECTSTRING;
};
// M supplies only constants and is never instantiated as an object. Indexes are zero-based, and
// the controls report failure as a negative value (CB_ERR and LB_ERR are both -1), which the
// members pass on unchanged.
template <class M>
class CListLike : public CWnd {
public:
    // Returns the index where the string landed. In a sorted control that need not be the end, so
    // use the returned index for SetItemData rather than GetCount() - 1.
    int AddString(const WCHAR* text) { return static_cast<int>(SendMessage(M::add, 0, reinterpret_cast<LPARAM>(text))); }
    // Places the string exactly at `index`, even in a sorted control, and -1 appends it. Later
    // items move up by one, so indexes saved earlier become stale.
    int InsertString(int index, const WCHAR* text)
    {
        return static_cast<int>(SendMessage(M::insert, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    // Returns the number of items left. Later items move down by one, so a loop that deletes
    // several should run from the highest index to the lowest.
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(M::remove, index)); }
    void ResetContent() { SendMessage(M::reset); }
    int GetCount() const { return static_cast<int>(SendMessage(M::count)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(M::getSel)); }
    // An index of -1 clears the selection, and the control then answers -1 as well, so that result
    // is not a failure in this case.
    int SetCurSel(int index) { return static_cast<int>(SendMessage(M::setSel, static_cast<WPARAM>(index))); }
    // Asks for the length first, then has the control write into the string's own buffer. An
    // invalid index gives an empty string, which looks the same as an item with empty text.
    CString GetItemText(int index) const
    {
        CString text;
        LRESULT length = SendMessage(M::textLength, static_cast<WPARAM>(index));
        if (length < 0) return text;
        // The length leaves out the terminator, hence the extra character: for "abc" the control
        // reports 3 and the buffer holds 4.
        LRESULT got = SendMessage(M::text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.GetBuffer(static_cast<int>(length) + 1)));
        // GetBuffer must be paired with this call before the string is used again. The count
        // actually copied sets the final length, because the reported length may be larger than
        // the text; a failed copy becomes length 0.
        text.ReleaseBuffer(got < 0 ? 0 : static_cast<int>(got));
        return text;
    }
    // The control's error value is -1, so an item whose data is itself -1 cannot be told from a
    // bad index.
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(M::getData, static_cast<WPARAM>(index))); }
    int SetItemData(int index, DWORD_PTR data) { return static_cast<int>(SendMessage(M::setData, static_cast<WPARAM>(index), static_cast<LPARAM>(data))); }
    // Matches by prefix, ignoring case. The search starts at the item following `after` and wraps
    // round to the top; -1 searches from the first item.
    int FindString(int after, const WCHAR* text) const
    {
        return static_cast<int>(SendMessage(M::find, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
    }
    // Searches in the same order as FindString but needs the whole string to match, so "ab" does
    // not find "abc".
    int FindStringExact(int after, const WCHAR* text) const
    {
        return static_cast<int>(SendMessage(M::findExact, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
    }
    // Finds by prefix as FindString does and also selects the match; when nothing matches, the
    // current selection stays as it was.
    int SelectString(int after, const WCHAR* text)
    {
        return static_cast<int>(SendMessage(M::select, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
    }
    // Owner-drawn lists draw and measure their items here.
    virtual void DrawItem(DRAWITEMSTRUCT*) {}
    virtual void MeasureItem(MEASUREITEMSTRUCT*) {}
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // For both messages lParam points to a structure owned by the sender and valid only during
        // this call. An override of MeasureItem answers by writing the sizes into that structure.
        if (message == WM_DRAWITEM) DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        else if (message == WM_MEASUREITEM) MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        else return CWnd::OnChildNotify(message, wParam, lParam, result);
        // The two drawing messages are answered here with TRUE, and returning TRUE reports them as
        // handled. `result` may be null when the caller wants no value. Other messages have
        // already gone to the base class.
        if (result) *result = TRUE;
        return TRUE;
    }
};

class CComboBox : public CListLike<ComboMessages> {
public:
    // Replaces whatever `text` held, so after a bad index it is empty rather than unchanged.
    void GetLBText(int index, CString& text) const { text = GetItemText(index); }
    BOOL LimitText(int count) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(count))); }
    void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
    int SetDroppedWidth(UINT width) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, width)); }
};

class CListBox : public CListLike<ListBoxMessages> {
public:
    void GetText(int index, CString& text) const { text = GetItemText(index); }
    // In a list box whose items share one height the index should be 0; it picks a single item
    // only under the variable-height owner-drawn style.
    int SetItemHeight(int index, UINT height) { return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), height)); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
};

class CListCtrl : public CWnd {
public:
    // The wParam is a mask, and 0 means that the whole set of extended styles is replaced. To add
    // one style, combine it with GetExtendedStyle() first, or the others are switched off.
    DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style)); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    int InsertColumn(int column, const WCHAR* heading, int format = 0, int width = -1, int subItem = -1);
    int InsertItem(int item, const WCHAR* text);
    BOOL SetItemText(int item, int subItem, const WCHAR* text);
    CString GetItemText(int item, int subItem) const;
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // Items after the deleted one move down by one, so delete several from the highest index to
    // the lowest.
    BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    // The search begins after `item` and leaves it out, so -1 starts at the top. Feed each result
    // back in to walk, for example, the selected rows, until -1 ends the loop.
    int GetNextItem(int item, int flags) const { return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(item), flags)); }
    BOOL SetItemState(int item, UINT state, UINT mask);
    // Only the bits named in `mask` are meaningful in the answer.
    UINT GetItemState(int item, UINT mask) const { return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), mask)); }
    // Tick boxes are the state images 1 (clear) and 2 (ticked).
    BOOL SetCheck(int item, BOOL check = TRUE) { return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK); }
    // The image index sits in bits 12 to 15. Ticked is 0x2000: shifted it is 2, less one is 1, so
    // TRUE. Clear is 0x1000, giving 0. With no state image the unsigned subtraction wraps to a
    // huge value, which also compares as FALSE.
    BOOL GetCheck(int item) const { return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
    BOOL SetItemData(int item, DWORD_PTR data);
    int GetColumnWidth(int column) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column))); }
    BOOL SetColumnWidth(int column, int width) { return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), width)); }
    BOOL SetBkColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(color))); }
    BOOL SetTextColor(COLORREF color) { return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(color))); }
    BOOL EnsureVisible(int item, BOOL partialOk) { return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOk)); }
    BOOL GetItemPosition(int item, POINT* point) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETITEMPOSITION, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(point)));
    }
    // The row's bounds (LVIR_BOUNDS and the other codes all give the whole row here).
    BOOL GetItemRect(int item, RECT* rect, UINT code) const
    {
        // The message uses one structure both ways: the code travels in through `left`, and the
        // rectangle comes back over it. The caller's old `left` is therefore lost even if the call
        // fails.
        if (rect) rect->left = static_cast<LONG>(code);
        return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
    }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    // Scrolls the report view by size.cx pixels horizontally.
    BOOL Scroll(SIZE size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
};

class CProgressCtrl : public CWnd {
public:
    // Both limits travel in one lParam, the lower in the low word and the upper in the high word,
    // so they are held to 16 bits. Wider ranges need SetRange32.
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    // Returns the previous position, not the new one; OffsetPos and StepIt do the same.
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    // Advances by the amount given to SetStep. Going past the upper limit starts the bar again
    // from the low end, unlike OffsetPos, which stops at the limit.
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
    COLORREF SetBarColor(COLORREF color) { return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(color))); }
    COLORREF SetBkColor(COLORREF color) { return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(color))); }
};

class CSliderCtrl : public CWnd {
public:
    // The limits are packed into 16-bit halves though the parameters are int: a maximum of 70000
    // would arrive as 4464. Use SetRangeMin and SetRangeMax for larger values.
    void SetRange(int min, int max, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGE, redraw, MAKELPARAM(min, max)); }
    void SetRangeMin(int min, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMIN, redraw, min); }
    void SetRangeMax(int max, BOOL redraw = FALSE) { SendMessage(TBM_SETRANGEMAX, redraw, max); }
    int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
    // The TRUE makes the control redraw, so the thumb moves to the new position at once.
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
    // Has an effect only on a slider created with the automatic ticks style.
    void SetTicFreq(int frequency) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(frequency)); }
};

class CSpinButtonCtrl : public CWnd {
public:
    // The upper limit goes in the low word here, the reverse of the progress bar: (0, 100) is
    // packed as 0x00000064. Swapping the arguments would turn the arrows' direction round.
    void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower)); }
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    void GetRange32(int& lower, int& upper) const
    {
        // The control writes straight into the caller's variables, which both have to be 32 bits
        // wide.
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    }
    int SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
    int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
    // `buddy` must not be null, since its handle is read here. The result wraps the previous buddy
    // window.
    CWnd* SetBuddy(CWnd* buddy) { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy->m_hWnd)))); }
};

class CTabCtrl : public CWnd {
public:
    int InsertItem(int item, const WCHAR* text);
    BOOL DeleteItem(int item) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(item))); }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // Returns the previously selected tab. The control sends no selection-change notification for
    // this message, so the caller has to switch the visible page itself.
    int SetCurSel(int item) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(item))); }
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    BOOL GetItemRect(int item, RECT* r) const { return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(r))); }
    // Converts in place. With `larger` TRUE, `r` is a display area and becomes the window
    // rectangle needed around it; with FALSE, a window rectangle shrinks to the area below the
    // tabs where a page belongs.
    void AdjustRect(BOOL larger, RECT* r) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(r)); }
};

class CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    // A tool for a window; without text the tip asks the window's parent with TTN_GETDISPINFOW, which
    // a table answers under the tool's control id. The owner relays the tool's mouse messages.
    BOOL AddTool(CWnd* tool, const WCHAR* text = LPSTR_TEXTCALLBACKW);
    void DelTool(CWnd* tool);
    void UpdateTipText(const WCHAR* text, CWnd* tool);
    // While inactive the tip shows nothing, but its tools stay registered, so activating it again
    // needs no new AddTool calls.
    void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
    // Setting a width also lets the tip show several lines, breaking at line ends in the text; -1
    // allows any width.
    int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
    void SetDelayTime(UINT which, int ms) { SendMessage(TTM_SETDELAYTIME, which, ms); }
    void SetTipBkColor(COLORREF color) { SendMessage(TTM_SETTIPBKCOLOR, color); }
    void Pop() { SendMessage(TTM_POP); }
    // Passes a mouse message the owner retrieved (in its PreTranslateMessage) on to the tip.
    void RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
};

class CRichEditCtrl : public CWnd {
public:
    // The control calls the stream's callback repeatedly before this returns, so `stream` and
    // whatever its cookie refers to need to live only for the call. Read the stream's dwError
    // afterwards, as the returned character count alone does not report a callback failure.
    long StreamIn(int format, EDITSTREAM& stream) { return static_cast<long>(SendMessage(EM_STREAMIN, static_cast<WPARAM>(format), reinterpret_cast<LPARAM>(&stream))); }
    void SetSel(long start, long end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    COLORREF SetBackgroundColor(BOOL useSystem, COLORREF color)
    {
        // When `useSystem` is nonzero the control takes the system window colour and ignores
        // `color`.
        return static_cast<COLORREF>(SendMessage(EM_SETBKGNDCOLOR, useSystem, static_cast<LPARAM>(color)));
    }
};

class CLinkCtrl : public CWnd {
public:
    BOOL Create(const WCHAR* markup, DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        // WS_CHILD is added for the caller, so `style` needs only the rest, such as WS_VISIBLE.
        // The markup is passed as the window text, from which the control builds its links.
        return CreateEx(0, u"SysLink", markup, style | WS_CHILD, rect, parent, id);
    }
};
