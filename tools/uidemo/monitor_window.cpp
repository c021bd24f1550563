// The monitor window: its class, the WM_COPYDATA it prints, and a face for snapshots.
#include "monitor_window.h"

#include "report.h"

namespace uidemo {

// Makes a window that prints each WM_COPYDATA it receives as one line with the data in hex, and
// paints a count of them. The message table routes three messages to the handlers here and chains
// to CWnd's table for the rest. Closing the window also ends its thread's message loop.
const afx::MessageMap* MonitorWindow::GetThisMessageMap()
{
    static constexpr afx::MessageEntry entries[] = {
        afx::On<WM_COPYDATA, &MonitorWindow::OnCopyData>(),
        afx::On<WM_PAINT, &MonitorWindow::OnPaint>(),
        afx::On<WM_CLOSE, &MonitorWindow::OnClose>(),
    };
    static constexpr afx::MessageMap map{&CWnd::GetThisMessageMap, entries};
    return &map;
}

BOOL MonitorWindow::CreateHidden()
{
    WNDCLASSW cls{};
    cls.lpszClassName = kClassName;
    cls.hbrBackground = ::GetSysColorBrush(COLOR_WINDOW);
    if (!AfxRegisterClass(&cls)) return FALSE;
    return CreateEx(0, kClassName, u"UiDemo monitor", WS_OVERLAPPED | WS_CAPTION, CRect(40, 40, 360, 160), nullptr, 0);
}

BOOL MonitorWindow::OnCopyData(CWnd* from, COPYDATASTRUCT* data)
{
    std::string hex;
    const auto* bytes = static_cast<const unsigned char*>(data->lpData);
    // The sender's buffer is valid only during this call, so its bytes become text at once. Each
    // byte gives two digits, high half first: 0x2f becomes "2f". A null lpData gives an empty
    // string whatever cbData says.
    for (DWORD i = 0; bytes && i < data->cbData; ++i) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    report("copydata from=0x%llx dwdata=%llu cbdata=%u data=%s", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(from ? from->m_hWnd : nullptr)),
           static_cast<unsigned long long>(data->dwData), data->cbData, hex.c_str());
    // OnPaint shows this count, so a repaint is requested after it changes.
    ++received_;
    Invalidate();
    return TRUE;
}

void MonitorWindow::OnPaint()
{
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    CString text;
    text.Format(u"UiDemo monitor: %d message(s) received", received_);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void MonitorWindow::OnClose()
{
    report("monitor closed");
    DestroyWindow();
    ::PostQuitMessage(0);
}

}  // namespace uidemo
