// StatusPopup's application: the language and picture libraries, one pop-up per printer, and the
// window run modally for the whole life of the program.
#pragma once

#include "afx/afxwin.h"

class CShowDlgApp : public CWinApp {
public:
    CShowDlgApp() = default;
    ~CShowDlgApp() override;

    BOOL InitInstance() override;

private:
    HANDLE instance_ = nullptr;  // the printer's mutex, held for the whole run
};

// The name of the printer's single-instance mutex.
std::u16string PopupMutexName(std::u16string_view printer);
