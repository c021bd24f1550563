// Dialog 100: one control of each kind, with message-map entries for its commands, notifications,
// reflected colours and owner-drawn parts, and its values exchanged with members.
#pragma once

#include "afx/afxwin.h"

namespace uidemo {

// The owner-drawn "Colour" button: a swatch with its caption.
class ColourButton : public CButton {
public:
    void DrawItem(DRAWITEMSTRUCT* item) override;
};

// The owner-drawn list: rows of a fixed height with a marker before the text.
class MarkedList : public CListBox {
public:
    void MeasureItem(MEASUREITEMSTRUCT* item) override;
    void DrawItem(DRAWITEMSTRUCT* item) override;
};

// A label that colours itself through the reflected WM_CTLCOLORSTATIC.
class AccentLabel : public CStatic {
public:
    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    HBRUSH CtlColor(CDC* dc, UINT kind);
    CBrush background_{RGB(255, 255, 224)};
    bool reported_ = false;
};

class DemoDialog : public CDialog {
public:
    DemoDialog() : CDialog(100) {}

    // The exchanged values.
    int m_duplex = 1;
    int m_orientation = 1;
    CString m_copies;
    int m_paper = 1;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Escape is the user's slip here: it never closes the dialog.
    BOOL PreTranslateMessage(MSG* msg) override;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnApply();
    void OnNotifyClicked();
    void OnCopiesChanged();
    void OnCopiesFull();
    void OnPaperChosen();
    void OnTrayChosen();
    void OnSpin(NMHDR* header, LRESULT* result);
    void OnTabChanged(NMHDR* header, LRESULT* result);
    void OnJobChanged(NMHDR* header, LRESULT* result);
    void OnLinkClicked(NMHDR* header, LRESULT* result);
    void fillJobs();
    void loadLicence();
    void OnHScroll(UINT code, UINT position, CWnd* bar);
    BOOL OnHelpInfo(HELPINFO* help);
    // The owner-drawn list is measured while the dialog is made, before its object is tied to it.
    void OnMeasureItem(int id, MEASUREITEMSTRUCT* item);

    ColourButton colour_;
    MarkedList markedList_;
    AccentLabel nameLabel_;
    CEdit copies_;
    CComboBox paperSize_, paperList_;
    CListBox trays_;
    CSliderCtrl density_;
    CProgressCtrl toner_;
    CSpinButtonCtrl countSpin_;
    CTabCtrl tabs_;
    CListCtrl jobs_;
    CLinkCtrl manualLink_;
    CRichEditCtrl licence_;
    bool initialised_ = false;  // list-view changes are the user's only once the dialog is up
};

}  // namespace uidemo
