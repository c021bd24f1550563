// The animated picture: loading (GIFs split into single-frame pictures once), the canvas, painting
// and the linked button.
#include "uicontrols/picture_ex.h"

#include <cmath>
#include <cstring>

#include "afx/app.h"
#include "base/debug.h"
#include "base/handle.h"
#include "uicontrols/gif_blocks.h"
#include "memory/global_buffer.h"
#include "memory/global_memory.h"
#include "module/resources.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "uicontrols/picture_button.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/input.h"
#include "ui/paint.h"

namespace gif = ps::uicontrols::gif;

namespace {

// A picture object from a stream over the block; null on failure.
IPicture* loadPicture(HGLOBAL block, DWORD size, bool deleteOnRelease, bool& streamFailed)
{
    IStream* stream = nullptr;
    // With TRUE the stream frees the block along with its last reference. If no stream comes
    // about, the block still belongs to the caller, which streamFailed reports.
    streamFailed = CreateStreamOnHGlobal(block, deleteOnRelease ? TRUE : FALSE, &stream) != S_OK;
    if (streamFailed)
        return nullptr;
    IPicture* picture = nullptr;
    if (OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)) != S_OK)
        picture = nullptr;
    // Gives up this function's reference, whether or not a picture was made; an owned block goes
    // with the last one.
    stream->Release();
    return picture;
}

// A memory DC with a new bitmap compatible with `like` selected into it; on failure nothing is kept.
bool makeMemoryCanvas(HDC like, int width, int height, HDC& dc, HBITMAP& bitmap, HGDIOBJ& old)
{
    dc = CreateCompatibleDC(like);
    bitmap = dc ? CreateCompatibleBitmap(like, width, height) : nullptr;
    if (!bitmap) {
        if (dc)
            DeleteDC(dc);
        // A null DC is the sign that there is no canvas; OnPaint, RestoreSavedArea and UnLoad test
        // for it.
        dc = nullptr;
        return false;
    }
    // The DC's first bitmap is remembered because it must be selected back before ours can be
    // deleted.
    old = SelectObject(dc, bitmap);
    return true;
}

// Draws the whole picture into the rectangle, upright: HIMETRIC rows run up from the bottom edge.
bool renderWhole(IPicture* picture, HDC dc, int x, int y, int width, int height)
{
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    picture->get_Width(&hmWidth);
    picture->get_Height(&hmHeight);
    return picture->Render(dc, x, y, width, height, 0, hmHeight, hmWidth, -hmHeight, nullptr) == S_OK;
}

}  // namespace

const afx::MessageMap* CPictureEx::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_PAINT, &CPictureEx::OnPaint>(),
        afx::On<WM_DESTROY, &CPictureEx::OnDestroy>(),
        afx::On<WM_MOUSEMOVE, &CPictureEx::OnMouseMove>(),
        afx::On<WM_MOUSELEAVE, &CPictureEx::OnMouseLeave>(),
    };
    static constexpr afx::MessageMap map{&CStatic::GetThisMessageMap, entries};
    return &map;
}

CPictureEx::CPictureEx(Variant variant) : m_variant(variant)
{
    // Manual reset and initially unset: once set, the event stays so until StopAnimation resets
    // it, so the thread sees the stop even if it reaches its wait later.
    m_hExitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CPictureEx::~CPictureEx()
{
    // UnLoad joins the animation thread, which waits on the event, so the handle may be closed
    // only afterwards.
    UnLoad();
    if (m_hExitEvent)
        CloseHandle(m_hExitEvent);
}

void CPictureEx::debugText(const char* text) const
{
    if (m_variant == Variant::Full)
        OutputDebugStringA(text);
}

BOOL CPictureEx::Load(LPCWSTR resourceName)
{
    return Load(resourceName, u"GIF");
}

BOOL CPictureEx::Load(LPCWSTR resourceName, LPCWSTR resourceType)
{
    if (!resourceName || !resourceType) {
        debugText("szResourceName or szResourceType is NULL. Return.\n");
        return FALSE;
    }
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = FindResourceW(module, resourceName, resourceType);
    DWORD size = found ? SizeofResource(module, found) : 0;
    HGLOBAL loaded = size ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return FALSE;
    // The other Load needs a real global block for GlobalLock, GlobalSize and the stream; a
    // resource handle is not one.
    ps::memory::GlobalBuffer copy = ps::memory::GlobalBuffer::allocate(GMEM_MOVEABLE, size);
    if (copy.empty())
        return FALSE;
    std::memcpy(copy.data(), bytes, size);
    // The copy lives until this returns. Animation does not depend on it, since each frame gets a
    // block of its own.
    return Load(copy.handle(), size);
}

BOOL CPictureEx::LoadStill(HGLOBAL global, DWORD size, const char* failureText)
{
    bool streamFailed = false;
    m_pPicture = loadPicture(global, size, false, streamFailed);
    if (!m_pPicture) {
        debugText(streamFailed ? "CreateStreamOnHGlobal(hGlobal,FALSE,&pStream) != S_OK" : failureText);
        return FALSE;
    }
    // The picture's size at the control's resolution: HIMETRIC × dots per inch / 2540, rounded.
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    m_pPicture->get_Width(&hmWidth);
    m_pPicture->get_Height(&hmHeight);
    HDC dc = ::GetDC(m_hWnd);
    int dpiX = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96, dpiY = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ::ReleaseDC(m_hWnd, dc);
    // There are 2540 HIMETRIC units to an inch: at 96 dots per inch, a width of 1323 gives 50.003,
    // rounded to 50.
    m_PictureSize.cx = static_cast<LONG>(std::lround(hmWidth * static_cast<double>(dpiX) / 2540.0));
    m_PictureSize.cy = static_cast<LONG>(std::lround(hmHeight * static_cast<double>(dpiY) / 2540.0));
    return PrepareCanvas(m_PictureSize.cx, m_PictureSize.cy);
}

BOOL CPictureEx::Load(HGLOBAL global, DWORD size)
{
    // Stops a running animation and frees the previous picture before new data is read, so a
    // failed load leaves the control empty.
    UnLoad();
    const auto* base = static_cast<const uint8_t*>(GlobalLock(global));
    if (!base) {
        debugText("Load(hGlobal,dwSize):Error locking memory.");
        return FALSE;
    }
    // Never trust the size beyond the block itself.
    m_nDataSize = static_cast<DWORD>(std::min<SIZE_T>(size, GlobalSize(global)));
    std::span<const uint8_t> data(base, m_nDataSize);
    // Data without the GIF signature is left to OLE's picture loader as a whole. The size test
    // comes first so that the comparison does not read past a block of one or two bytes.
    if (data.size() < 3 || std::memcmp(data.data(), "GIF", 3) != 0) {
        GlobalUnlock(global);
        BOOL ok = LoadStill(global, m_nDataSize,
                            "OleLoadPicture(pStream,dwSize,FALSE,IID_IPicture,reinterpret_cast<LPVOID *>(&m_pPicture)) != S_OK)");
        if (!ok)
            UnLoad();
        return ok;
    }
    m_bIsGIF = true;
    std::optional<gif::Screen> screen = gif::readScreen(data);
    // The count decides the path: 0 fails, 1 is shown as a still, and more are split up for the
    // animation thread.
    int frames = screen ? gif::countFrames(data, screen->firstBlock) : 0;
    if (frames == 0) {
        GlobalUnlock(global);
        UnLoad();
        return FALSE;
    }
    m_clrBackground = screen->background;
    m_nGlobalCTSize = screen->globalTableBytes;
    m_PictureSize = SIZE{screen->width, screen->height};
    if (frames == 1) {
        GlobalUnlock(global);
        BOOL ok = LoadStill(global, m_nDataSize,
                            "OleLoadPicture(pStream,dwSize,FALSE,IID_IPicture,(LPVOID *)&m_pPicture) != S_OK)");
        m_bIsGIF = ok;  // one image: shown still, as one picture
        if (!ok)
            UnLoad();
        return ok;
    }
    // Each frame becomes a GIF of its own, decoded once now so that playing only draws.
    m_nCurrOffset = screen->firstBlock;
    while (std::optional<gif::Frame> f = gif::nextFrame(data, m_nCurrOffset)) {
        m_nCurrOffset = f->end;
        std::vector<uint8_t> single = gif::extractFrame(data, *screen, *f);
        // For fixed memory the handle is also the address, so the frame can be copied in without
        // locking.
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, single.size());
        // A frame that cannot be allocated or decoded is left out and the others still play;
        // loading fails only if none remains.
        if (!block)
            continue;
        std::memcpy(block, single.data(), single.size());
        bool streamFailed = false;
        IPicture* picture = loadPicture(block, static_cast<DWORD>(single.size()), true, streamFailed);
        if (!picture) {
            // With no stream made, nobody else owns the block, so it is freed here.
            if (streamFailed)
                GlobalFree(block);
            continue;  // the stream owned and freed the block
        }
        // The list takes over the picture's reference, which UnLoad releases.
        m_Frames.push_back(GifFrame{picture, f->width, f->height, f->left, f->top, f->delay, f->disposal});
    }
    GlobalUnlock(global);
    if (m_Frames.empty()) {
        UnLoad();
        return FALSE;
    }
    if (!PrepareCanvas(m_PictureSize.cx, m_PictureSize.cy)) {
        UnLoad();
        return FALSE;
    }
    return TRUE;
}

BOOL CPictureEx::PrepareCanvas(int width, int height)
{
    // The control takes on the picture's size, so the canvas maps onto it one to one.
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    HDC dc = ::GetDC(m_hWnd);
    // The bitmap is modelled on the window's DC; a fresh memory DC as the model would give a
    // monochrome one.
    bool made = makeMemoryCanvas(dc, width, height, m_hMemDC, m_hBitmap, m_hOldBitmap);
    ::ReleaseDC(m_hWnd, dc);
    if (!made)
        return FALSE;
    // Replaces the background colour read from the GIF: disposal and the start of each new round
    // clear to the button face colour.
    m_clrBackground = GetSysColor(COLOR_BTNFACE);
    RECT all{0, 0, width, height};
    FillRect(m_hMemDC, &all, GetSysColorBrush(COLOR_MENU));
    m_bIsInitialized = true;
    return TRUE;
}

BOOL CPictureEx::Draw()
{
    if (!m_bIsInitialized)
        return FALSE;
    if (m_bIsGIF && !m_Frames.empty()) {
        if (m_hThread)
            return FALSE;  // already playing: no second thread
        // Starting suspended lets m_hThread be stored before the thread runs its first
        // instruction.
        m_hThread = CreateThread(nullptr, 0, &CPictureEx::AnimationThread, this, CREATE_SUSPENDED, nullptr);
        if (m_hThread)
            ResumeThread(m_hThread);
        // An animated picture answers FALSE even when its thread has just been started; TRUE means
        // that a still was drawn.
        return FALSE;
    }
    if (!m_pPicture)
        return FALSE;
    // The still is drawn into the canvas, from which OnPaint copies it at each repaint.
    if (!renderWhole(m_pPicture, m_hMemDC, 0, 0, m_PictureSize.cx, m_PictureSize.cy))
        return FALSE;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return TRUE;
}

DWORD CPictureEx::AnimationThread(LPVOID self)
{
    auto* picture = static_cast<CPictureEx*>(self);
    picture->m_bIsPlaying = true;
    picture->ThreadAnimation();
    picture->m_bIsPlaying = false;
    return 0;
}

void CPictureEx::FillWithBackground(const RECT& area)
{
    HBRUSH brush = CreateSolidBrush(m_clrBackground);
    FillRect(m_hMemDC, &area, brush);
    DeleteObject(brush);
}

void CPictureEx::SaveAreaUnder(const GifFrame& f)
{
    // m_hMemDC has a colour bitmap selected, so the compatible bitmap made from it is in colour
    // too. If none can be made, m_hDispMemDC stays null and RestoreSavedArea does nothing.
    if (!makeMemoryCanvas(m_hMemDC, f.m_nWidth, f.m_nHeight, m_hDispMemDC, m_hDispMemBM, m_hDispOldBM))
        return;
    BitBlt(m_hDispMemDC, 0, 0, f.m_nWidth, f.m_nHeight, m_hMemDC, f.m_nLeft, f.m_nTop, SRCCOPY);
}

void CPictureEx::RestoreSavedArea(const GifFrame& f)
{
    if (!m_hDispMemDC)
        return;
    BitBlt(m_hMemDC, f.m_nLeft, f.m_nTop, f.m_nWidth, f.m_nHeight, m_hDispMemDC, 0, 0, SRCCOPY);
    // The bitmap is taken out of the DC before both are deleted, and the null handles tell UnLoad
    // that nothing is left to free.
    SelectObject(m_hDispMemDC, m_hDispOldBM);
    DeleteObject(m_hDispMemBM);
    DeleteDC(m_hDispMemDC);
    m_hDispMemDC = nullptr;
    m_hDispMemBM = nullptr;
    m_hDispOldBM = nullptr;
}

void CPictureEx::DisposeFrame(const GifFrame& f)
{
    // Disposal 2 clears the frame's rectangle, 3 puts back what was under it, and other values
    // leave the frame standing for the next one to draw over.
    if (f.m_nDisposal == 2)
        FillWithBackground(RECT{f.m_nLeft, f.m_nTop, f.m_nLeft + f.m_nWidth, f.m_nTop + f.m_nHeight});
    else if (f.m_nDisposal == 3)
        RestoreSavedArea(f);
}

void CPictureEx::ThreadAnimation()
{
    auto current = m_Frames.begin();
    // A restart goes on at the frame where the last run stopped. The list must not be empty, or
    // size() - 1 would wrap around; Draw checks that before it creates the thread.
    std::advance(current, std::min<size_t>(m_nCurrFrame, m_Frames.size() - 1));
    // A stop breaks out of the loop before the shown frame is disposed of, so that is made up for
    // here. It also frees an area still saved from then, before SaveAreaUnder makes another.
    DisposeFrame(*current);
    while (!m_bExitThread) {
        const GifFrame& f = *current;
        if (f.m_pPicture) {
            // The area has to be saved before the frame is drawn over it.
            if (f.m_nDisposal == 3)
                SaveAreaUnder(f);
            // The thread draws into the canvas only; invalidating makes the window's own thread
            // copy it in OnPaint.
            if (renderWhole(f.m_pPicture, m_hMemDC, f.m_nLeft, f.m_nTop, f.m_nWidth, f.m_nHeight))
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
            if (m_bExitThread)
                break;
            // Delays below 5 hundredths play at 100 ms; the product is a 32-bit one, so a frame
            // without a control extension waits 4,294,967,286 ms: until stopped.
            DWORD wait = f.m_nDelay >= 5 ? static_cast<DWORD>(f.m_nDelay * 10u) : 100u;
            // The callback runs on the animation thread with the frame's index and its time in
            // milliseconds. It must not wait for a thread that is in StopAnimation, nor call that
            // itself, as the join would not end.
            if (m_onFrameShown)
                m_onFrameShown(m_nCurrFrame, wait);
            // This wait is the frame's display time: a delay of 10 gives 100 ms, one of 7 gives 70
            // ms. Setting the event cuts it short.
            WaitForSingleObject(m_hExitEvent, wait);
            if (m_bExitThread)
                break;
            // Disposal follows the display time, so that the frame is seen before it is removed
            // and the next one finds the right ground.
            DisposeFrame(f);
        }
        ++current;
        // The index moves along with the iterator, so that a later start can find the place again.
        ++m_nCurrFrame;
        if (current == m_Frames.end()) {
            current = m_Frames.begin();
            m_nCurrFrame = 0;
            // A new round starts on a cleared canvas, so nothing of the last frame shows through
            // the first.
            FillWithBackground(RECT{0, 0, m_PictureSize.cx, m_PictureSize.cy});
        }
    }
}

void CPictureEx::StopAnimation()
{
    m_bIsPlaying = false;
    // The flag is set before the event, because the woken thread looks at the flag to decide
    // whether to leave its loop.
    m_bExitThread = true;
    SetEvent(m_hExitEvent);
    if (m_hThread) {
        // The thread waits only on the stop event, so it ends at once; it is joined before anything
        // it draws with is freed, and only this side closes its handle.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    // Reset only after the join; earlier, the thread could miss the signal and wait out its frame.
    // With event and flag cleared, Draw can start again.
    ResetEvent(m_hExitEvent);
    m_bExitThread = false;
}

void CPictureEx::UnLoad()
{
    // Must come first: the thread draws with the frames and the canvas freed below.
    StopAnimation();
    if (m_pPicture) {
        m_pPicture->Release();
        m_pPicture = nullptr;
    }
    for (GifFrame& f : m_Frames)
        if (f.m_pPicture)
            f.m_pPicture->Release();
    m_Frames.clear();
    if (m_hMemDC) {
        // A bitmap cannot be deleted while it is selected into a DC, hence the order of these
        // three calls.
        SelectObject(m_hMemDC, m_hOldBitmap);
        DeleteObject(m_hBitmap);
        DeleteDC(m_hMemDC);
        m_hMemDC = nullptr;
        m_hBitmap = nullptr;
        m_hOldBitmap = nullptr;
    }
    // Still present if the animation stopped while a frame with disposal 3 was showing.
    if (m_hDispMemDC) {
        SelectObject(m_hDispMemDC, m_hDispOldBM);
        DeleteObject(m_hDispMemBM);
        DeleteDC(m_hDispMemDC);
        m_hDispMemDC = nullptr;
        m_hDispMemBM = nullptr;
        m_hDispOldBM = nullptr;
    }
    // An empty rectangle makes OnPaint show the whole picture, so a part to show has to be set
    // after loading.
    m_PaintRect = RECT{};
    m_bIsInitialized = false;
    m_bIsGIF = false;
    m_clrBackground = 0xFFFFFF;
    m_nGlobalCTSize = 0;
    m_nCurrOffset = 0;
    m_nCurrFrame = 0;
    m_nDataSize = 0;
}

void CPictureEx::OnPaint()
{
    CPaintDC dc(this);
    // Nothing is loaded yet; constructing the CPaintDC has still validated the window, so WM_PAINT
    // does not repeat.
    if (!m_hMemDC)
        return;
    LONG w = m_PaintRect.right - m_PaintRect.left, h = m_PaintRect.bottom - m_PaintRect.top;
    // A rectangle of positive width selects a part of the canvas, which is drawn at the control's
    // top left corner.
    if (w > 0)
        BitBlt(dc, 0, 0, w, h, m_hMemDC, m_PaintRect.left, m_PaintRect.top, SRCCOPY);
    else
        BitBlt(dc, 0, 0, m_PictureSize.cx, m_PictureSize.cy, m_hMemDC, 0, 0, SRCCOPY);
}

void CPictureEx::OnDestroy()
{
    // The thread is joined while the window handle still exists, since it invalidates that window;
    // the canvas and frames stay until UnLoad.
    StopAnimation();
    Default();
}

void CPictureEx::OnMouseMove(UINT, CPoint)
{
    // The button's place is worked out from its home each time, so repeated moves do not add up:
    // home 200, 100 and shift 2, 2 give 198, 98 on each move.
    if (m_variant != Variant::Full || !m_pLinkedButton)
        return;
    ::SetWindowPos(m_pLinkedButton->m_hWnd, nullptr, m_rcLinkedHome.left - m_ptHoverShift.x,
                   m_rcLinkedHome.top - m_ptHoverShift.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The button's own hover flag is set from here, so its StateImage picks the hover picture
    // although the pointer is over this control. The repaint happens on the first move only.
    if (!m_pLinkedButton->m_bHover) {
        m_pLinkedButton->m_bHover = TRUE;
        if (!m_pLinkedButton->m_bPressed) {
            m_pLinkedButton->Invalidate();
            m_pLinkedButton->InvalidateUnder();
        }
    }
    // Asks for WM_MOUSELEAVE on this window; without it the button would stay shifted and lit.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
}

void CPictureEx::OnMouseLeave()
{
    if (m_variant != Variant::Full || !m_pLinkedButton)
        return;
    ::SetWindowPos(m_pLinkedButton->m_hWnd, nullptr, m_rcLinkedHome.left, m_rcLinkedHome.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
    // Cleared before the repaint, so that the button draws its normal picture at its home place. A
    // pressed button is not repainted here.
    m_pLinkedButton->m_bHover = FALSE;
    if (!m_pLinkedButton->m_bPressed) {
        m_pLinkedButton->Invalidate();
        m_pLinkedButton->InvalidateUnder();
    }
}
