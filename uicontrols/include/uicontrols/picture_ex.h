// The animated picture: a static control that shows a still picture, or plays an animated GIF on a
// thread of its own onto an off-screen canvas that the control paints from.
#pragma once

#include <atomic>
#include <functional>
#include <list>

#include "afx/controls.h"
#include "ole/olectl.h"

class CPicButtonNoMove;

// One animation frame: its decoded picture and where and how long it shows.
struct GifFrame {
    IPicture* m_pPicture = nullptr;  // owned: released with the frame list
    int m_nWidth = 0, m_nHeight = 0;
    int m_nLeft = 0, m_nTop = 0;
    DWORD m_nDelay = 0xFFFFFFFF;  // hundredths of a second; all bits set without a control extension
    int m_nDisposal = 0;
};

class CPictureEx : public CStatic {
public:
    // The status pop-up's form takes resource names of type "GIF" only, writes no debug text and has
    // no linked control; setup's has all of it.
    enum class Variant { Full, PopUp };
    explicit CPictureEx(Variant variant = Variant::Full);
    ~CPictureEx() override;

    // The linked image button that the picture moves by the hover shift while the pointer is over it
    // (full variant; set by the owner).
    CPicButtonNoMove* m_pLinkedButton = nullptr;
    RECT m_rcLinkedHome{};
    POINT m_ptHoverShift{};
    // The part of the canvas painted; empty: the whole picture.
    RECT m_PaintRect{};

    // From a movable block of `size` bytes (read only while loading; it stays the caller's). TRUE when
    // the picture is ready to draw.
    BOOL Load(HGLOBAL global, DWORD size);
    // From the current resource module, through a copy in a new movable block.
    BOOL Load(LPCWSTR resourceName, LPCWSTR resourceType);
    // The pop-up's form: a resource of type "GIF".
    BOOL Load(LPCWSTR resourceName);
    // Shows the picture: a still one is rendered onto the canvas (TRUE); an animation's thread starts
    // (FALSE, as the thread draws). A call while the animation plays is ignored.
    BOOL Draw();
    void StopAnimation();
    void UnLoad();

    SIZE GetSize() const { return SIZE{m_PictureSize.cx, m_PictureSize.cy}; }
    COLORREF GetBkColor() const { return m_clrBackground; }
    bool IsGIF() const { return m_bIsGIF; }
    bool IsPlaying() const { return m_bIsPlaying.load(); }
    const std::list<GifFrame>& Frames() const { return m_Frames; }
    HDC CanvasDC() const { return m_hMemDC; }
    HBITMAP CanvasBitmap() const { return m_hBitmap; }

    // Test hook: called on the animation thread after a frame is rendered, just before it waits, with
    // the frame's index and the wait in milliseconds.
    std::function<void(UINT frame, DWORD waitMs)> m_onFrameShown;

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    BOOL PrepareCanvas(int width, int height);
    BOOL LoadStill(HGLOBAL global, DWORD size, const char* failureText);
    void OnPaint();
    void OnDestroy();
    void OnMouseMove(UINT flags, CPoint point);
    void OnMouseLeave();

private:
    static DWORD AnimationThread(LPVOID self);
    void ThreadAnimation();
    void FillWithBackground(const RECT& area);
    void SaveAreaUnder(const GifFrame& frame);
    void RestoreSavedArea(const GifFrame& frame);
    void DisposeFrame(const GifFrame& frame);
    void debugText(const char* text) const;

    Variant m_variant;
    SIZE m_PictureSize{};
    COLORREF m_clrBackground = 0xFFFFFF;
    UINT m_nCurrFrame = 0;
    DWORD m_nDataSize = 0;
    size_t m_nCurrOffset = 0;
    size_t m_nGlobalCTSize = 0;
    bool m_bIsGIF = false;
    std::atomic<bool> m_bIsPlaying{false};
    std::atomic<bool> m_bExitThread{false};
    bool m_bIsInitialized = false;
    HDC m_hMemDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    HDC m_hDispMemDC = nullptr;  // the saved area of a frame with disposal 3
    HBITMAP m_hDispMemBM = nullptr;
    HGDIOBJ m_hDispOldBM = nullptr;
    HANDLE m_hThread = nullptr;
    HANDLE m_hExitEvent = nullptr;
    IPicture* m_pPicture = nullptr;  // the whole picture when it is not animated
    std::list<GifFrame> m_Frames;
};
