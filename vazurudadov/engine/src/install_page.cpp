// The progress page's own logic beside the engine: the progress value and the closing of the
// system's new-hardware wizard.
#include <string>

#include "clock/time.h"
#include "setup/common.h"
#include "setup/install_engine.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace ps::setup {

void InstallProgress::tick()
{
    if (m_value < 20) m_value += 3;
    else if (m_value < 60) m_value += 2;
    else if (m_value < 95) m_value += 1;
}

bool InstallProgress::engineValue(int percent)
{
    if (percent <= m_value) return false;
    m_value = percent;
    return true;
}

std::u16string hardwareWizardTitle(std::u16string_view languageName)
{
    if (languageName == u"Simplified_Chinese") return u"找到新的硬件向导";
    if (languageName == u"Russian") return u"Мастер установки нового оборудования";
    return u"Found New Hardware Wizard";
}

DWORD CDlg_Install::CloseHardwareWizardThread(LPVOID page)
{
    if (!page) return 1;
    const std::u16string title = hardwareWizardTitle(uiLanguageName());
    int remaining = packageKind() == u"1" ? 2 : 0;
    for (int pass = 0; pass < 50 && remaining > 0; ++pass) {
        if (HWND wizard = FindWindowW(nullptr, title.c_str())) {
            SendMessageW(wizard, WM_CLOSE, 0, 0);
            --remaining;
        }
        Sleep(150);
    }
    return 0;
}

}  // namespace ps::setup
