// The monitor window's owner-drawn list: its rows are as high as its font plus a margin.
#pragma once

#include "afx/afxwin.h"

class CListCtrlLink : public CListCtrl {
public:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // |font height| + 4.
    int RowHeight() const;

private:
    void OnSetFont(HFONT font, BOOL redraw);
    void DrawRow(const DRAWITEMSTRUCT& item);
};
