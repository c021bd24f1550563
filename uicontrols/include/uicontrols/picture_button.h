// Image buttons: static controls that show one picture per state and have their parent repaint the
// area under them, so that pictures with transparent parts blend with the page.
#pragma once

#include "afx/controls.h"

class CPicButton : public CStatic {
public:
    // Set by the owner after subclassing. An image id of 0: that state has no picture.
    BOOL m_bHover = FALSE;     // the pointer is over the button (or the linked picture says so)
    BOOL m_bSelected = FALSE;  // the owner's choice; shows the selected image and ignores hover
    BOOL m_bPressed = FALSE;   // the left button went down here and is not released yet
    int m_nImageKind = 1;      // 1: bitmap resources; 0: resources of type "PNG"; others draw nothing
    UINT m_nNormalId = 0;
    UINT m_nSelectedId = 0;
    UINT m_nHoverId = 0;
    UINT m_nPressedId = 0;
    // Where the pictures are found; null: the program's own module.
    HINSTANCE m_hImageModule = nullptr;

    // Draws the picture onto the button: kind 1 at its own size, the button keeping its size; kind 0
    // after giving the button the picture's size. Lightened (gamma 0.4) while the window is disabled.
    void DrawImage(UINT id);
    // Invalidates, with erasing, the parent's area under the button.
    void InvalidateUnder();
    // The image of the current state.
    UINT StateImage() const;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    void OnPaint();
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnEnable(BOOL enable);
    // After the first move over the button: asks for the mouse-leave notice.
    virtual void TrackLeave();

private:
    void drawImageOn(HDC dc, UINT id);
};

// The same button without its own leave tracking: its owner (an animated picture) clears the hover.
class CPicButtonNoMove : public CPicButton {
protected:
    void TrackLeave() override {}
};
