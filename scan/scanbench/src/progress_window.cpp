// The progress window and its animation.
#include "progress_window.h"

#include <atomic>

#include "base/errors.h"
#include "base/handle.h"
#include "clock/time.h"
#include "debug_line.h"
#include "image_save.h"
#include "language.h"
#include "module/library.h"
#include "module/resources.h"
#include "sync/event.h"
#include "sync/thread.h"
#include "ui/dialog.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/images.h"
#include "ui/message_queue.h"
#include "ui/paint.h"
#include "ui/window.h"

namespace scanbench {
namespace {

// Written by the starter and by the thread as it ends.
std::atomic<HANDLE> g_stopEvent{nullptr};
std::atomic<HANDLE> g_progressThread{nullptr};

// Answers only WM_INITDIALOG, which lets the system set the focus. A close or cancel request does
// nothing here; the window goes when ProgressThread destroys it.
INT_PTR ProgressDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void drawOn(HWND picture, const CImageStaticUpgrade& frame)
{
    HDC dc = GetDC(picture);
    if (!dc) return;
    frame.DrawBitmap(dc);
    ReleaseDC(picture, dc);
}

void pumpMessages(HWND dialog)
{
    MSG msg;
    // The null window takes every message of this thread, including those of the dialog's
    // controls. What IsDialogMessageW handled is already dispatched and must not be dispatched
    // again.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (IsDialogMessageW(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Runs the window from creation to destruction on one thread, as a window's messages arrive only
// at the thread that made it. It ends once g_stopProgress is set, or at once when the dialog
// cannot be made.
DWORD ProgressThread(LPVOID)
{
    // Must precede the dialog and the strings: it selects the language their resources load in and
    // sets g_bRightToLeft, which is read below.
    SetUILanguage();
    HINSTANCE module = GetModuleHandleW(nullptr);
    HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(IDD_PROGRESS), nullptr, ProgressDialogProc, 0);
    if (dialog) {
        if (g_bRightToLeft)
            SetWindowLongPtrW(dialog, GWL_EXSTYLE,
                              GetWindowLongPtrW(dialog, GWL_EXSTYLE) | WS_EX_LAYOUTRTL | WS_EX_RTLREADING | WS_EX_RIGHT);
        WCHAR text[260] = {};
        LoadStringW(module, IDS_PROGRESS_CAPTION, text, 260);
        SetWindowTextW(dialog, text);
        LoadStringW(module, IDS_PROGRESS_TEXT, text, 260);
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, text);
        ShowWindow(dialog, SW_SHOW);
        RECT own{}, over{};
        GetWindowRect(dialog, &own);
        if (HWND foreground = GetForegroundWindow(); foreground && foreground != dialog && GetWindowRect(foreground, &over)) {
            // Centres over the foreground window: left 100 and right 900 with a dialog 300 wide
            // give 100 + (800 - 300) / 2 = 350. Without another foreground window the dialog stays
            // where it was created.
            const int x = over.left + ((over.right - over.left) - (own.right - own.left)) / 2;
            const int y = over.top + ((over.bottom - over.top) - (own.bottom - own.top)) / 2;
            SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        CImageStaticUpgrade frames[20], empty;
        for (int i = 0; i < 20; ++i) frames[i].SetBitmap(kProgressFrames[i]);
        empty.SetBitmap(IDB_EMPTY_FRAME);
        HWND picture = GetDlgItem(dialog, IDC_PROGRESS_PICTURE);
        drawOn(picture, frames[0]);
        debugLine("ProgressThread: frame %u", frames[0].id());
        for (int i = 0;;) {
            // Three waits of 16 ms make about 48 ms a frame, so the 20 frames take roughly a
            // second. Messages are handled between the waits, and a stop request is noticed within
            // one frame.
            for (int round = 0; round < 3; ++round) {
                pumpMessages(dialog);
                Sleep(16);
            }
            if (g_stopProgress) break;
            // DrawBitmap leaves transparent pixels alone, so a frame drawn straight over the last
            // one would let the old shape show through.
            drawOn(picture, empty);
            drawOn(picture, frames[i]);
            debugLine("ProgressThread: frame %u", frames[i].id());
            i = (i + 1) % 20;
        }
        DestroyWindow(dialog);
    }
    if (HANDLE event = g_stopEvent.exchange(nullptr)) CloseHandle(event);
    // Closing the handle does not end the running thread. The exchange takes the handle out of the
    // variable, so it is closed once.
    if (HANDLE thread = g_progressThread.exchange(nullptr)) CloseHandle(thread);
    // Set last and also when no dialog was made, so that a waiting thread is released either way.
    g_progressFinished = true;
    return 0;
}

}  // namespace

CImageStaticUpgrade::~CImageStaticUpgrade()
{
    if (m_bitmap) DeleteObject(m_bitmap);
}

void CImageStaticUpgrade::SetBitmap(UINT id)
{
    if (m_bitmap) DeleteObject(m_bitmap);
    m_id = id;
    m_bitmap = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id));
    // Cleared first so that a failed load leaves no old size behind; DrawBitmap then draws
    // nothing.
    m_info = {};
    if (m_bitmap) GetObjectW(m_bitmap, sizeof m_info, &m_info);
}

void CImageStaticUpgrade::DrawBitmap(HDC dc) const
{
    if (!m_bitmap) return;
    const int width = m_info.bmWidth, height = m_info.bmHeight;
    HDC image = CreateCompatibleDC(dc);
    HDC mask = CreateCompatibleDC(dc);
    HBITMAP maskBitmap = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ oldImage = SelectObject(image, m_bitmap);
    HGDIOBJ oldMask = SelectObject(mask, maskBitmap);
    // The mask is white where the picture has the transparent colour, black elsewhere.
    SetBkColor(image, m_transparent);
    // Copying colour to monochrome turns pixels of the background colour into 1 and the others
    // into 0, which is why SetBkColor comes first.
    BitBlt(mask, 0, 0, width, height, image, 0, 0, SRCCOPY);
    // XOR, AND with the mask, XOR again. Over a destination byte 3C, a transparent FF gives C3,
    // C3, then 3C, the old pixel; an opaque 40 gives 7C, 00, then 40, the picture. The AND relies
    // on `dc` having its default black text and white background colours, which expand the mask's
    // bits.
    BitBlt(dc, 0, 0, width, height, image, 0, 0, SRCINVERT);
    BitBlt(dc, 0, 0, width, height, mask, 0, 0, SRCAND);
    BitBlt(dc, 0, 0, width, height, image, 0, 0, SRCINVERT);
    // A bitmap cannot be deleted while selected, and m_bitmap must be free to be selected again at
    // the next drawing.
    SelectObject(mask, oldMask);
    SelectObject(image, oldImage);
    DeleteObject(maskBitmap);
    DeleteDC(mask);
    DeleteDC(image);
}

void CImageStaticUpgrade::OnPaint(HWND window) const
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    DrawBitmap(dc);
    EndPaint(window, &paint);
}

// Returns without waiting for the window. On success g_progressFinished is left as it was, so a
// caller that waits for it has to clear it before this call.
int StartProgressThread()
{
    g_stopProgress = false;
    g_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    // Suspended until its handle is kept, so that the thread always finds the handle it closes.
    HANDLE thread = CreateThread(nullptr, 81920, ProgressThread, nullptr, CREATE_SUSPENDED, &id);
    if (!thread) {
        debugLine("StartProgressThread: CreateThread failed (%d)", static_cast<int>(GetLastError()));
        if (HANDLE event = g_stopEvent.exchange(nullptr)) CloseHandle(event);
        g_progressFinished = true;
        return 255;
    }
    g_progressThread = thread;
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    // From here on the thread may close its handle at any moment, so `thread` must not be used
    // afterwards.
    ResumeThread(thread);
    return 1;
}

}  // namespace scanbench
