// The life of a printer DC around documents: abort, reset, escapes on printer and memory DCs.
#include "base/errors.h"
#include "recording_fixture.h"

namespace {

using rectest::Recording;

// The tests compare the order of driver calls as a DC is aborted, reset, sent escapes or fails to
// open. heads() reduces each logged call to its head text, so a whole sequence can be checked with
// one exact comparison. That needs a log holding only the calls under test: page() gives a DC
// inside a document with such a log, while after open() the test clears it itself.
std::vector<std::string> heads(const std::vector<rectest::Call>& calls)
{
    std::vector<std::string> out;
    for (auto& c : calls)
        out.push_back(c.head);
    return out;
}

TEST_F(Recording, AbortDocSendsTheEventAndEndsTheDriversJobAsAborted)
{
    HDC dc = page();
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_EQ(heads(calls()), (std::vector<std::string>{"DrvDocumentEvent 9", "DrvEndDoc 1"}));
    EXPECT_EQ(EndDoc(dc), 0);  // no document any more
}

TEST_F(Recording, ResetDcEnablesANewInstanceBeforeTheOldOneGoes)
{
    HDC dc = open();
    ASSERT_NE(dc, nullptr);
    clearLog();
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    // dmFields names the members that count; orientation or paper size would be ignored without
    // its bit.
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmPaperSize = DMPAPER_A4;
    ASSERT_EQ(ResetDCW(dc, &dm), dc);
    // The new instance is complete, with its surface, before DrvResetPDEV runs, since that call
    // needs both instances alive to carry state from old to new. Only then is the old one torn
    // down, surface first. Events 3 and 4 enclose the whole exchange. The width is the long side
    // of A4: 297 mm * 600 / 25.4 is about 7016.
    EXPECT_EQ(heads(calls()), (std::vector<std::string>{
                                  "DrvDocumentEvent 3", "DrvEnablePDEV device=Recorder paper=9 orientation=2 size=7016x4960",
                                  "DrvCompletePDEV", "DrvEnableSurface hooks=0x24FB size=7016x4960", "DrvResetPDEV",
                                  "DrvDisableSurface", "DrvDisablePDEV", "DrvDocumentEvent 4"}));
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 7016);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    DeleteDC(dc);
}

TEST_F(Recording, ResetDcInsideADocumentTellsTheNewInstanceOfTheDocument)
{
    HDC dc = page();
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_ORIENTATION;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    ASSERT_EQ(ResetDCW(dc, &dm), dc);
    const auto h = heads(calls());
    ASSERT_GE(h.size(), 3u);
    // Counting from the end checks just the finish of the reset: the document starts on the new
    // instance after the old one is gone, yet before the closing event.
    EXPECT_EQ(h[h.size() - 3], "DrvDisablePDEV");
    EXPECT_EQ(h[h.size() - 2].rfind("DrvStartDoc", 0), 0u) << h[h.size() - 2];
    EXPECT_EQ(h.back(), "DrvDocumentEvent 4");
}

TEST_F(Recording, EscapesReachTheDriverOnPrinterDcsAndAnswerZeroOnMemoryDcs)
{
    HDC dc = page();
    DWORD asked = 0x5001;
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 1);
    EXPECT_EQ(DrawEscape(dc, 0x6000, 0, nullptr), 0);
    // QUERYESCSUPPORT is escape 8, and its input is the 4-byte number of the escape being asked
    // about.
    EXPECT_EQ(heads(calls()), (std::vector<std::string>{"DrvEscape code=0x8 in=4 out=0", "DrvDrawEscape code=0x6000 in=0"}));
    HDC mem = CreateCompatibleDC(dc);
    EXPECT_EQ(ExtEscape(mem, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 0);
    DeleteDC(mem);
}

TEST_F(Recording, MissingDriverModuleFailsCreationWithTheLoadersError)
{
    ps::gdi::PrinterBinding b{u"C:\\drivers\\NODRV.DLL", {}, u"None", nullptr};
    // Clearing the error first ensures that the value read below was set by the failed creation.
    SetLastError(0);
    EXPECT_EQ(ps::gdi::createPrinterDc(b, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
