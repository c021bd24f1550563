// Page texts with the heading text, page placement over the placeholder, and the page fonts.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "fs/test_root.h"
#include "gdi/gdi.h"
#include "uicontrols/dialog_text.h"
#include "uicontrols/heading_text.h"
#include "ui/dialog.h"
#include "ui/geometry.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace test = ps::ui::test;

namespace {

// Checks page texts, page placement and fonts against real dialogs made from the test's resources.
// The heading comes from an XML document at file scope: useHeading loads it, names it as the
// source and has it read, after which the texts and GetHeadingText show the result. The source
// setting outlives a test, so whoever sets it must clear it again.
INT_PTR textPageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

pugi::xml_document g_document;
const pugi::xml_document* loadedDocument() { return &g_document; }
const pugi::xml_document* nothingLoaded() { return nullptr; }

// A failed load ends only this helper, not the test that called it, as ASSERT_TRUE returns from
// the function it stands in.
void useHeading(const char* xml)
{
    ASSERT_TRUE(g_document.load_string(xml));
    ps::uicontrols::setSetupCfgSource(&loadedDocument);
    // Reading comes last, since it needs both the loaded document and the source that points to
    // it.
    ReadHeadingText();
}

class DialogText : public ::testing::Test {
protected:
    void SetUp() override
    {
        main_ = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(200), nullptr, textPageProc, 0);
        ASSERT_NE(main_, nullptr);
        page_ = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(201), main_, textPageProc, 0);
        ASSERT_NE(page_, nullptr);
        // IsWindowVisible is true only if the parents are visible as well, so the page check needs
        // the main window on screen.
        ShowWindow(main_, SW_SHOW);
        test::pump();
    }
    void TearDown() override
    {
        // Destroying the main window takes the page with it, so page_ needs no call of its own.
        DestroyWindow(main_);
        ps::uicontrols::setSetupCfgSource(nullptr);
    }
    ps::fs::ScopedTestRoot root_;
    HWND main_ = nullptr;
    HWND page_ = nullptr;
};

TEST_F(DialogText, MarkersBecomeTheHeadingAndAMissingStringShowsTheErrorText)
{
    useHeading("<SERTUP_INFO><Headingline><Content>Laser MFP</Content></Headingline></SERTUP_INFO>");
    // The rows cover a text that shows the heading twice, one without a marker, an id with no
    // string, and a row whose target is the dialog itself, where the text becomes its title.
    DLGITEMTEXT table[] = {{GetDlgItem(page_, 2010), 300}, {GetDlgItem(page_, 2011), 301},
                           {GetDlgItem(page_, 2012), 999}, {main_, 302}};
    SetDlgItemTexts(table, 4);
    EXPECT_EQ(test::text(table[0].hWnd), u"Welcome to Laser MFP setup. Laser MFP will be installed.");
    EXPECT_EQ(test::text(table[1].hWnd), u"No marker here");
    EXPECT_EQ(test::text(table[2].hWnd), u"Load String Error!");
    EXPECT_EQ(test::text(main_), u"Laser MFP");
    SetDlgItemTexts(nullptr, 4);  // a null table does nothing
}

TEST_F(DialogText, AHeadingHoldingTheMarkerIsPutInOnce)
{
    // The heading contains the marker itself. If the inserted text were searched again, the result
    // would grow to "%Text%!!"; one pass leaves "%Text%!".
    useHeading("<SERTUP_INFO><Headingline><Content>%Text%!</Content></Headingline></SERTUP_INFO>");
    DLGITEMTEXT table[] = {{GetDlgItem(page_, 2010), 302}};
    SetDlgItemTexts(table, 1);
    EXPECT_EQ(test::text(table[0].hWnd), u"%Text%!");
}

TEST_F(DialogText, PageLiesOnThePlaceholderShownAndFocused)
{
    // Gives the focus a known owner, so the window returned by PlaceChildDialog can be checked.
    SetFocus(GetDlgItem(main_, 1));
    HWND previous = PlaceChildDialog(main_, page_);
    EXPECT_EQ(previous, GetDlgItem(main_, 1));
    RECT placeholder{}, page{};
    // Both rectangles are in screen coordinates, so they compare directly although the windows
    // have different parents.
    GetWindowRect(GetDlgItem(main_, IDC_PAGE_PLACEHOLDER), &placeholder);
    GetWindowRect(page_, &page);
    EXPECT_EQ(page.left, placeholder.left);
    EXPECT_EQ(page.top, placeholder.top);
    EXPECT_EQ(page.right, placeholder.right);
    EXPECT_EQ(page.bottom, placeholder.bottom);
    EXPECT_TRUE(IsWindowVisible(page_));
    EXPECT_EQ(GetFocus(), page_);
}

struct HeadingCase {
    std::string xml;
    std::u16string expected;
};

TEST(HeadingText, ReadsTheElementCutsAt1023UnitsAndIsEmptyWhenMissing)
{
    std::string longText(2000, 'x');
    // The rows hold an entity that must come out as a plain &, 2000 units cut to 1023, a
    // Headingline without Content, and a root spelt SETUP_INFO, which does not match SERTUP_INFO.
    // The last two follow a filled heading, so they also show that reading again clears the old
    // text.
    const HeadingCase cases[] = {
        {"<SERTUP_INFO><Headingline><Content>Drucker &amp; Scanner</Content></Headingline></SERTUP_INFO>",
         u"Drucker & Scanner"},
        {"<SERTUP_INFO><Headingline><Content>" + longText + "</Content></Headingline></SERTUP_INFO>",
         std::u16string(1023, u'x')},
        {"<SERTUP_INFO><Headingline/></SERTUP_INFO>", u""},
        {"<SETUP_INFO><Headingline><Content>wrong root</Content></Headingline></SETUP_INFO>", u""},
    };
    for (const HeadingCase& c : cases) {
        useHeading(c.xml.c_str());
        EXPECT_EQ(std::u16string(GetHeadingText()), c.expected) << c.xml;
    }
    // Here a source is set but yields no document, which must read as an empty heading.
    ps::uicontrols::setSetupCfgSource(&nothingLoaded);
    ReadHeadingText();
    EXPECT_EQ(std::u16string(GetHeadingText()), u"");
    // There is no fixture here to reset the source, so the test does it.
    ps::uicontrols::setSetupCfgSource(nullptr);
}

TEST(DialogFonts, FourFontsOfTheTableMadeOnce)
{
    CreateDialogFonts();
    // The same handle after a second call shows that the font was kept, not made again.
    HFONT first = GetDialogFont(DialogFont::LargeBold);
    CreateDialogFonts();
    EXPECT_EQ(GetDialogFont(DialogFont::LargeBold), first);
    struct Row {
        DialogFont font;
        LONG height;
        LONG weight;
        std::u16string face;
    };
    const Row rows[] = {{DialogFont::LargeBold, 20, FW_BOLD, u"MS Shell Dlg"},
                        {DialogFont::SmallBold, 14, FW_BOLD, u"MS Shell Dlg"},
                        {DialogFont::Small, 14, FW_NORMAL, u"MS Shell Dlg"},
                        {DialogFont::ChineseLargeBold, 20, FW_BOLD, u"宋体"}};
    for (const Row& row : rows) {
        LOGFONTW lf{};
        // GetObjectW returns the number of bytes it stored, and 0 for a bad handle, so a missing
        // font stops the test before its fields are compared.
        ASSERT_EQ(GetObjectW(GetDialogFont(row.font), sizeof lf, &lf), static_cast<int>(sizeof lf));
        EXPECT_EQ(lf.lfHeight, row.height);
        EXPECT_EQ(lf.lfWeight, row.weight);
        EXPECT_EQ(std::u16string(lf.lfFaceName), row.face);
        EXPECT_EQ(lf.lfPitchAndFamily, 0x20);
        EXPECT_EQ(lf.lfCharSet, 0);
    }
}

}  // namespace
