#include "wizard/gif_show_dialog.h"

#include "wizard/main_manage.h"

namespace {
constexpr UINT IDD_GIF_SHOW = 214;
}

GifShowDialog::GifShowDialog(CDlg_MainManage* main) : CSetupPage(IDD_GIF_SHOW, main) {}

BOOL GifShowDialog::OnInitDialog()
{
    CSetupPage::OnInitDialog();
    return TRUE;
}

void GifShowDialog::StopAnimation() {}

void CDlg_MainManage::ShowGifHelp(short animation, int value)
{
    if (!m_pGifHelp) m_pGifHelp = std::make_unique<GifShowDialog>(this);
    m_pGifHelp->m_nAnimation = animation;
    m_pGifHelp->m_nValue = value;
    m_pGifHelp->DoModal();
}

void CDlg_MainManage::CloseGifHelp()
{
    if (!m_pGifHelp) return;
    m_pGifHelp->StopAnimation();
    if (m_pGifHelp->m_hWnd) m_pGifHelp->EndDialog(0);
    m_pGifHelp.reset();
}
