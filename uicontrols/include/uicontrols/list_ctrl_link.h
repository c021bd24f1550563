// A report list whose cells may carry links that the shell opens when the user activates the cell.
#pragma once

#include <memory>

#include "afx/collections.h"
#include "afx/controls.h"

// The look of a kind of cell, which the owner's custom drawing applies.
class CLinkProperties {
public:
    CLinkProperties();
    BOOL m_bUnderline = TRUE;
    COLORREF m_Color = 0xFF0000;         // blue
    COLORREF m_VisitedColor = 0x800080;  // purple
    HCURSOR m_hCursor = nullptr;         // the system hand cursor
};

// One cell: its link (empty for a plain cell), whether the link was opened, and its look.
class CLinkItem {
public:
    bool m_bVisited = false;
    CString m_strLink;
    const CLinkProperties* m_pProperties = nullptr;  // the list's; not owned
    void SetLink(const WCHAR* link) { m_strLink = link; }
    const CString& GetLink() const { return m_strLink; }
};

class CListCtrlLink : public CListCtrl {
public:
    CListCtrlLink() = default;
    ~CListCtrlLink() override;

    CLinkProperties m_LinkProperties;
    CLinkProperties m_PlainProperties;
    HCURSOR m_hArrowCursor = nullptr;
    POINT m_ptOrigin{};  // row 0's position at set-up, to find the horizontal scroll later
    // The cells the list knows, keyed "<row> x <column>"; the list owns every item.
    CMap<CString, const CString&, std::shared_ptr<CLinkItem>, const std::shared_ptr<CLinkItem>&> m_Items;
    CFont m_LinkFont;
    CFont m_PlainFont;

    // Report view, one-click activation, full-row selection and tick boxes; row 0 selected and
    // focused; the plain look and the two fonts.
    void InitLinkList();
    // A new row with the text in column 0, recorded as a plain cell; the row's index.
    int AddLinkItem(int row, const WCHAR* text);
    // Sets a cell's text and records it as a link cell (a link that is not empty) or a plain one.
    BOOL InsertLinkItem(const WCHAR* link, int row, int column, const WCHAR* text);
    // The cell's item or null; looking up an absent cell leaves an empty entry, as the map does.
    CLinkItem* GetLinkItem(int row, int column);
    // Stores the item for the cell, deleting the one it replaces.
    void SetLinkItem(int row, int column, std::unique_ptr<CLinkItem> item);
    // The item of the row's cell under the mouse pointer; null when the pointer is outside the list.
    CLinkItem* HitTestColumn(int row);
    // What an owner's custom drawing gives a cell with an item: the visited colour once the link was
    // opened, else the colour; the link font unless the item's properties ask for no underline.
    // False (nothing set) for a cell without an item.
    bool GetCellLook(int row, int column, COLORREF* colour, HFONT* font);

    static CString CellKey(int row, int column);

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    BOOL OnItemActivate(NMHDR* header, LRESULT* result);

private:
    void makeFont(CFont& font, BOOL underline);
};
