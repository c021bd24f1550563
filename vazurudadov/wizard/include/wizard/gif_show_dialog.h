// The animated help dialog: a picture of how to connect the printer over a dimmed copy of the main
// window, run modally.
#pragma once

#include "wizard/setup_page.h"

class GifShowDialog : public CSetupPage {
public:
    explicit GifShowDialog(CDlg_MainManage* main);

    BOOL OnInitDialog() override;
    void StopAnimation();

    short m_nAnimation = 0;
    int m_nValue = 0;
};
