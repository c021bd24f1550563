// The hidden top-level window "UiDemoMonitor": other programs send it WM_COPYDATA, and it prints each.
#pragma once

#include "afx/afxwin.h"

namespace uidemo {

class MonitorWindow : public CWnd {
public:
    static constexpr const WCHAR* kClassName = u"UiDemoMonitor";
    BOOL CreateHidden();

    static const afx::MessageMap* GetThisMessageMap();
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    void OnPaint();
    void OnClose();
    int received_ = 0;
};

}  // namespace uidemo
