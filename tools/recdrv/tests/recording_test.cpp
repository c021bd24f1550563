// A scripted document drawn through GDI onto the recording driver, checked against the committed
// call sequence, and the engine's choices (clip, path, fallbacks) read back from the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gdi/gdi.h"
#include "gdi/printer_seam.h"
#include "recording_fixture.h"

namespace {

namespace fs = std::filesystem;
using rectest::Recording;

// Returns void because the ASSERT macros need it. A failed assertion leaves only this function,
// and the caller carries on after it.
void scriptedDocument(HDC dc)
{
    DOCINFOW di{sizeof(DOCINFOW), u"Scripted", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        MoveToEx(dc, 100, 100, nullptr);
        LineTo(dc, 400, 120);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(dc, red);
        Rectangle(dc, 500, 500, 700, 650);
        // The old brush is selected back first, since a brush must not be deleted while a DC still
        // uses it.
        SelectObject(dc, old);
        DeleteObject(red);
        char in[4] = {1, 2, 3, 4};
        EXPECT_EQ(ExtEscape(dc, 0x5002, sizeof in, in, 0, nullptr), 1);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
}

TEST_F(Recording, ScriptedDocumentLogsTheCommittedSequenceTwiceIdentically)
{
    std::string runs[2];
    // Each run starts with an empty log and a new DC. Anything that varies between runs, such as
    // an address or a time, would make the two logs differ.
    for (auto& run : runs) {
        clearLog();
        HDC dc = open();
        ASSERT_NE(dc, nullptr);
        scriptedDocument(dc);
        ASSERT_TRUE(DeleteDC(dc));
        // Read after DeleteDC so that whatever the driver logs while the DC is closed is part of
        // the comparison.
        run = log();
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Both sides are read as binary and compared byte for byte. A data file that cannot be opened
    // reads as empty.
    std::ifstream expected(fs::path(RECDRV_DATA) / "expected_sequence.log", std::ios::binary);
    std::stringstream s;
    s << expected.rdbuf();
    EXPECT_EQ(runs[0], s.str());
}

}  // namespace
