// The skin button: an owner-drawn push button, check box or radio button whose face is drawn from
// one bitmap per state, with its caption centred on top. It reacts to the mouse only.
#pragma once

#include <memory>

#include "afx/controls.h"

// Posted by a radio-kind skin button to the other members of its group: clear your check.
inline constexpr UINT WM_SKIN_UNCHECK = WM_USER + 256;  // 1280

class CxSkinButton : public CButton {
public:
    enum CheckKind : int { PushButton = 0, CheckBox = 2, RadioButton = 4 };
    enum DrawMode : short { Natural = 0, Stretch = 1, Tile = 2 };

    CxSkinButton();
    ~CxSkinButton() override;

    // Members owners set (the class itself never sets the latched flag, the mask and focus bitmaps,
    // the border, the margin, the colours or the draw modes other than stretch).
    bool m_bLatchedDown = false;  // draws the down bitmap and a sunken edge
    bool m_bChecked = false;
    int m_nCheckKind = PushButton;
    bool m_bHover = false;
    bool m_bPressed = false;
    std::unique_ptr<CToolTipCtrl> m_pToolTip;
    CBitmap m_bNormal, m_bDown, m_bDisabled, m_bMask, m_bOver, m_bFocus;
    short m_nFocusRectMargin = 0;
    COLORREF m_TextColor;
    HRGN m_hRgn = nullptr;  // kept empty
    BOOL m_bBorder = TRUE;
    short m_DrawMode = Stretch;

    // Empties all six bitmaps and loads the given ones from the current resource module (down and
    // over only when not 0); draw mode stretch, no border, focus margin 0.
    void SetSkin(UINT normal, UINT down, UINT over, UINT disabled);
    // Draws a bitmap onto the face: mode 0 natural size, 1 stretched, 2 tiled and clipped; with a mask
    // bitmap the result is ((under XOR bitmap) AND mask) XOR bitmap.
    void DrawBitmap(HDC dc, HBITMAP bitmap, short mode, const RECT& rect);

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(DRAWITEMSTRUCT* item) override;

    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    void OnKillFocus(CWnd* newFocus);
    BOOL OnEraseBkgnd(CDC* dc);

private:
    void relayToToolTip(UINT message, UINT flags, CPoint point);
    void setCheck(bool checked);
    void drawCaption(HDC dc, RECT rect, COLORREF colour);
    bool pointerOver() const;
};
