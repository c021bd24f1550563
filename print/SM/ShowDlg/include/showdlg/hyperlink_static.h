// A static text drawn underlined that opens its link with the shell when the text itself is clicked.
#pragma once

#include "afx/afxwin.h"

class CHyperlinkStatic : public CStatic {
public:
    CHyperlinkStatic();
    ~CHyperlinkStatic() override = default;

    void SetLink(const WCHAR* link) { m_strLink = link; }
    void SetText(const WCHAR* text);

    void PreSubclassWindow() override;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    SIZE TextExtent() const { return SIZE{m_nTextWidth, m_nTextHeight}; }

private:
    // The parent's font, underlined, 12 pixels high; nothing while the parent has no font.
    void MakeLinkFont();
    void MeasureText();
    bool insideText(CPoint point) const;

    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnDestroy();

    CString m_strText;
    CString m_strLink;
    CFont m_font;
    int m_nTextWidth = 0;
    int m_nTextHeight = 0;
    bool m_bFontMade = false;
    bool m_bTracking = false;
    bool m_bMeasured = false;
    HCURSOR m_hHand = nullptr;
    HCURSOR m_hArrow = nullptr;
};
