// Dialog 100 in the class layer: the table of its entries, the owner-drawn and self-colouring
// controls, and the apply step that asks through a relabelled message box.
#include "demo_dialog.h"

#include "ids.h"
#include "report.h"
#include "sync/thread.h"
#include "ui/hooks.h"

namespace uidemo {

namespace {

// Runs a dialog whose handlers turn notifications into report lines. Start-up fills the list
// controls through raw messages, then the base class runs the data exchange that attaches the
// member controls, and only then are those members used. Applying copies the controls into the
// fields, asks a question in a message box relabelled by a thread hook, and copies the fields back
// on Yes. The hook procedure is a plain function, so the hook handle is shared with it through
// this variable, which is set only around the message box.
HHOOK g_hook = nullptr;

// Makes the box read as this dialog's question: the Yes button says what it does.
LRESULT relabelBox(int code, WPARAM wParam, LPARAM lParam)
{
    // At HCBT_ACTIVATE wParam is the window about to become active. A message box already has its
    // buttons by then, so IDYES can be given a new text before the user sees it.
    if (code == HCBT_ACTIVATE) {
        auto box = reinterpret_cast<HWND>(wParam);
        CString caption;
        caption.LoadString(kApplyCaption);
        ::SetWindowTextW(box, caption);
        ::SetDlgItemTextW(box, IDYES, u"&Apply");
    }
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
}

}  // namespace

void ColourButton::DrawItem(DRAWITEMSTRUCT* item)
{
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect r(item->rcItem);
    // The item state is a set of bits, so pressed and focused are tested separately and may both
    // be set.
    bool pressed = (item->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&r, pressed ? RGB(0, 96, 160) : RGB(0, 120, 200));
    dc->DrawEdge(&r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->DrawText(GetWindowText(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (item->itemState & ODS_FOCUS) {
        // The rectangle shrinks only after the text is drawn, so the label stays centred in the
        // whole button while the focus frame sits inside the edge.
        r.DeflateRect(3, 3);
        dc->DrawFocusRect(&r);
    }
    report("drawitem %u selected=%d focus=%d", item->CtlID, pressed ? 1 : 0, (item->itemState & ODS_FOCUS) ? 1 : 0);
}

void MarkedList::MeasureItem(MEASUREITEMSTRUCT* item)
{
    // The same height as DemoDialog::OnMeasureItem gives, so the rows come out alike whichever of
    // the two answers.
    item->itemHeight = 16;
    report("measureitem %u", item->CtlID);
}

void MarkedList::DrawItem(DRAWITEMSTRUCT* item)
{
    // An empty owner-drawn list box asks for drawing with item -1 to show focus; there is no text
    // to fetch for it.
    if (item->itemID == static_cast<UINT>(-1)) return;
    CDC* dc = CDC::FromHandle(item->hDC);
    CRect r(item->rcItem);
    bool selected = (item->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&r, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An 8 by 8 square centred in the 16-pixel row: for a row from 32 to 48 it covers 36 to 44. It
    // ends 11 pixels from the left and the text starts at 15, which leaves a gap of 4.
    CRect marker(r.left + 3, r.top + 4, r.left + 11, r.top + 12);
    dc->FillSolidRect(&marker, RGB(0, 160, 0));
    r.left += 15;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc->DrawText(GetItemText(static_cast<int>(item->itemID)), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

const afx::MessageMap* AccentLabel::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCtlColorReflect<&AccentLabel::CtlColor>(),
    };
    // Links to the CStatic map, where messages without an entry here are looked up next.
    static constexpr afx::MessageMap map{&CStatic::GetThisMessageMap, entries};
    return &map;
}

HBRUSH AccentLabel::CtlColor(CDC* dc, UINT)
{
    // The colour request comes with each repaint, so the flag limits the report to the first one.
    if (!reported_) report("ctlcolor reflected %d", GetDlgCtrlID());
    reported_ = true;
    dc->SetTextColor(RGB(128, 0, 0));
    dc->SetBkColor(RGB(255, 255, 224));
    // The background colour set above lies only behind the letters; the returned brush fills the
    // rest of the label. The brush still belongs to the label, as the system does not free it.
    return background_;
}

const afx::MessageMap* DemoDialog::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::OnCommand<&DemoDialog::OnApply>(kApply),
        afx::OnControl<&DemoDialog::OnNotifyClicked>(BN_CLICKED, kNotify),
        afx::OnControl<&DemoDialog::OnCopiesChanged>(EN_CHANGE, kCopies),
        afx::OnControl<&DemoDialog::OnCopiesFull>(EN_MAXTEXT, kCopies),
        afx::OnControl<&DemoDialog::OnPaperChosen>(CBN_SELCHANGE, kPaperList),
        afx::OnControl<&DemoDialog::OnTrayChosen>(LBN_SELCHANGE, kTrays),
        afx::OnNotify<&DemoDialog::OnSpin>(kCountSpin, UDN_DELTAPOS),
        afx::OnNotify<&DemoDialog::OnTabChanged>(kTabs, TCN_SELCHANGE),
        afx::OnNotify<&DemoDialog::OnJobChanged>(kJobs, LVN_ITEMCHANGED),
        afx::OnNotify<&DemoDialog::OnLinkClicked>(kManualLink, NM_CLICK),
        afx::On<WM_HSCROLL, &DemoDialog::OnHScroll>(),
        afx::On<WM_HELP, &DemoDialog::OnHelpInfo>(),
        afx::On<WM_MEASUREITEM, &DemoDialog::OnMeasureItem>(),
    };
    static constexpr afx::MessageMap map{&CDialog::GetThisMessageMap, entries};
    return &map;
}

// Serves both directions: UpdateData(TRUE) reads the controls into the fields and
// UpdateData(FALSE) writes them back. The controls are attached before any value is exchanged,
// since setting the copies text can raise EN_CHANGE, whose handler reads copies_.
void DemoDialog::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, kColour, colour_);
    DDX_Control(dx, kOwnerList, markedList_);
    DDX_Control(dx, kNameLabel, nameLabel_);
    DDX_Control(dx, kCopies, copies_);
    DDX_Control(dx, kPaperSize, paperSize_);
    DDX_Control(dx, kPaperList, paperList_);
    DDX_Control(dx, kTrays, trays_);
    DDX_Control(dx, kDensity, density_);
    DDX_Control(dx, kToner, toner_);
    DDX_Control(dx, kCountSpin, countSpin_);
    DDX_Control(dx, kTabs, tabs_);
    DDX_Control(dx, kJobs, jobs_);
    DDX_Control(dx, kManualLink, manualLink_);
    DDX_Control(dx, kLicence, licence_);
    DDX_Check(dx, kDuplex, m_duplex);
    // Names the first button of the radio group; the field holds the index within the group, so 0
    // is kPortrait.
    DDX_Radio(dx, kPortrait, m_orientation);
    // The number of copies is exchanged as text, so nothing here checks that it is a number.
    DDX_Text(dx, kCopies, m_copies);
    DDX_CBIndex(dx, kPaperList, m_paper);
}

BOOL DemoDialog::OnInitDialog()
{
    // The lists are filled before the exchange, so the chosen paper can be selected.
    for (unsigned i = 0; i < 3; ++i) {
        // The string ids are consecutive, so kFirstPaper + 2 is the third paper. Raw messages are
        // used because the member controls have no window until the exchange has run.
        CString paper, tray;
        paper.LoadString(kFirstPaper + i);
        tray.LoadString(kFirstTray + i);
        ::SendDlgItemMessageW(m_hWnd, kPaperSize, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper.GetString()));
        ::SendDlgItemMessageW(m_hWnd, kPaperList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper.GetString()));
        ::SendDlgItemMessageW(m_hWnd, kTrays, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tray.GetString()));
        ::SendDlgItemMessageW(m_hWnd, kOwnerList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tray.GetString()));
    }
    // Runs the first exchange, which attaches the member controls and writes the fields into the
    // dialog; the calls on members below depend on it.
    CDialog::OnInitDialog();
    // Once five characters are in, further typing raises EN_MAXTEXT, which ends in OnCopiesFull.
    copies_.LimitText(5);
    paperSize_.SetCurSel(0);
    trays_.SetCurSel(0);
    markedList_.SetCurSel(1);
    density_.SetRange(0, 10);
    density_.SetPos(6);
    toner_.SetRange32(0, 100);
    toner_.SetPos(40);
    countSpin_.SetRange32(1, 99);
    countSpin_.SetPos(1);
    for (unsigned i = 0; i < 2; ++i) {
        CString tab;
        tab.LoadString(kFirstTab + i);
        tabs_.InsertItem(static_cast<int>(i), tab);
    }
    CheckDlgButton(kNotify, BST_CHECKED);
    fillJobs();
    loadLicence();
    // Set after fillJobs, so the ticks that change while the rows are being made are not reported
    // by OnJobChanged.
    initialised_ = true;
    report("initdialog %u", m_nIDHelp);
    // TRUE leaves it to the system to give the focus to the first control.
    return TRUE;
}

void DemoDialog::fillJobs()
{
    // The check boxes come from this style, so it is set before any row is inserted or ticked.
    jobs_.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int column = 0; column < 2; ++column) {
        CString heading;
        // The second column takes the string two after the first, passing over the one between.
        heading.LoadString(kFirstColumn + static_cast<unsigned>(column == 0 ? 0 : 2));
        jobs_.InsertColumn(column, heading, 0, column == 0 ? 150 : 70);
    }
    int row = 0;
    for (const auto& job : kJobRows) {
        jobs_.InsertItem(row, job.name);
        jobs_.SetItemText(row, 1, job.pages);
        ++row;
    }
    jobs_.SetCheck(0, TRUE);
}

namespace {

// The licence arrives as RTF in small pieces, as it would from a file.
DWORD readLicence(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    // The cookie points at the string_view in loadLicence. Each call cuts off what it delivered,
    // so the view itself records the position.
    auto* rest = reinterpret_cast<std::string_view*>(cookie);
    // A piece is limited by what is left, by the buffer and by 64 bytes: a text of 150 bytes goes
    // out as 64, 64, 22 and then 0, which ends the stream. A negative size is raised to 0 first,
    // as the cast would make it huge.
    size_t n = std::min<size_t>({rest->size(), static_cast<size_t>(std::max<LONG>(size, 0)), 64});
    std::copy_n(rest->data(), n, buffer);
    rest->remove_prefix(n);
    *done = static_cast<LONG>(n);
    // Zero reports success; the end of the text is told by the count alone.
    return 0;
}

}  // namespace

void DemoDialog::loadLicence()
{
    // The view lives on this stack frame, which is enough because StreamIn makes all its callbacks
    // before it returns.
    std::string_view rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Licence\\par "
                           "This sample may be copied freely.\\par \\'a9 2026 Printer Team}";
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&rtf);
    stream.pfnCallback = readLicence;
    licence_.StreamIn(SF_RTF, stream);
    licence_.SetReadOnly(TRUE);
}

void DemoDialog::OnJobChanged(NMHDR* header, LRESULT* result)
{
    auto* change = reinterpret_cast<NMLISTVIEW*>(header);
    // The state image index sits in bits 12 to 15, where 1 is an empty box and 2 a ticked one:
    // 0x2000 gives 2. A change of selection or focus leaves both indexes equal and is not
    // reported.
    UINT oldImage = (change->uOldState & LVIS_STATEIMAGEMASK) >> 12, newImage = (change->uNewState & LVIS_STATEIMAGEMASK) >> 12;
    if (initialised_ && (change->uChanged & LVIF_STATE) && oldImage != newImage)
        report("job %d ticked=%d", change->iItem, newImage == 2 ? 1 : 0);
    *result = 0;
}

void DemoDialog::OnLinkClicked(NMHDR* header, LRESULT* result)
{
    auto* link = reinterpret_cast<NMLINK*>(header);
    report("link %s", utf8(CString(link->item.szUrl)).c_str());
    *result = 0;
}

// Escape is caught before the dialog's own key handling, which would turn it into a cancel. TRUE
// marks the message as handled, so it is not dispatched.
BOOL DemoDialog::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        report("escape kept");
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void DemoDialog::OnApply()
{
    // A failed exchange ends the step before anything is asked.
    if (!UpdateData(TRUE)) return;
    report("apply duplex=%d orientation=%d copies=\"%s\" paper=%d", m_duplex, m_orientation, utf8(m_copies).c_str(), m_paper);
    // Limited to the current thread, so no module handle is needed and windows of other threads
    // are not touched. It is removed as soon as the modal box returns.
    g_hook = ::SetWindowsHookExW(WH_CBT, relabelBox, nullptr, ::GetCurrentThreadId());
    int answer = AfxMessageBox(kApplyQuestion, MB_YESNO | MB_ICONQUESTION);
    ::UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    auto boxes = ps::message_box::records();
    if (boxes.empty()) return;
    // The newest record is taken as the box just answered.
    const auto& box = boxes.back();
    std::string buttons;
    // A comma goes before each name except the first, so buttons A and B give "A","B".
    for (const auto& b : box.buttons) buttons += (buttons.empty() ? "\"" : ",\"") + utf8(CString(b)) + "\"";
    report("messagebox caption=\"%s\" buttons=%s answer=%d", utf8(CString(box.caption)).c_str(), buttons.c_str(), answer);
    if (answer == IDYES) {
        // Applied: the fields keep what was exchanged, read back into the controls.
        UpdateData(FALSE);
    }
}

void DemoDialog::OnNotifyClicked()
{
    // A plain check box only tells; the dialog keeps its state.
    UINT now = IsDlgButtonChecked(kNotify) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    CheckDlgButton(kNotify, now);
    report("notify %u", now);
}

// Reads the edit control itself, because m_copies changes only with the next exchange.
void DemoDialog::OnCopiesChanged() { report("copies changed \"%s\"", utf8(copies_.GetWindowText()).c_str()); }

void DemoDialog::OnCopiesFull() { report("copies full"); }

// Raised when the user picks an entry; selecting one from code sends no such notice. The report
// gives its index from 0.
void DemoDialog::OnPaperChosen() { report("paper %d", paperList_.GetCurSel()); }

void DemoDialog::OnTrayChosen() { report("tray %d", trays_.GetCurSel()); }

void DemoDialog::OnSpin(NMHDR* header, LRESULT* result)
{
    auto* change = reinterpret_cast<NMUPDOWN*>(header);
    // UDN_DELTAPOS comes before the move, so iPos is still the old position: pos=1 with delta=1 is
    // a step towards 2. The zero result lets the step go ahead.
    report("spin pos=%d delta=%d", change->iPos, change->iDelta);
    *result = 0;
}

void DemoDialog::OnTabChanged(NMHDR*, LRESULT* result)
{
    // The notice comes after the switch, so GetCurSel already gives the new tab.
    report("tab %d", tabs_.GetCurSel());
    *result = 0;
}

void DemoDialog::OnHScroll(UINT code, UINT position, CWnd* bar)
{
    // Other controls can send WM_HSCROLL as well, and bar is null for the window's own scroll bar,
    // so the handle is compared. The position that comes with the message has a meaning only for
    // thumb moves, hence the extra GetPos.
    if (bar && bar->m_hWnd == density_.m_hWnd) report("density code=%u pos=%u now=%d", code, position, density_.GetPos());
}

void DemoDialog::OnMeasureItem(int id, MEASUREITEMSTRUCT* item)
{
    // The list's height is asked for while the dialog's controls are being created, before
    // MarkedList is attached to its window, so the dialog has to answer here.
    if (id != kOwnerList) return;
    item->itemHeight = 16;
    report("measureitem %d before init", id);
}

BOOL DemoDialog::OnHelpInfo(HELPINFO* help)
{
    report("help %d", help->iCtrlId);
    // TRUE marks the help request as handled.
    return TRUE;
}

}  // namespace uidemo
