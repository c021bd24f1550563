/*
 * Gives pages a key filter that runs before normal dialog handling, and one white brush, created
 * on demand and deleted with the page.
 */
#include "wizard/setup_page.h"

#include "gdi/gdi.h"

CSetupPage::~CSetupPage()
{
    if (m_hWhiteBrush) DeleteObject(m_hWhiteBrush);
}

BOOL CSetupPage::PreTranslateMessage(MSG* msg)
{
    if (wizard::IsSwallowedKey(*msg, m_keys, wizard::EditHasFocus())) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

HBRUSH CSetupPage::whiteBrush()
{
    if (!m_hWhiteBrush) m_hWhiteBrush = CreateSolidBrush(RGB(255, 255, 255));
    return m_hWhiteBrush;
}
