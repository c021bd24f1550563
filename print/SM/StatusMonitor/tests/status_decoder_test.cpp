// ParseDynamicStatus: records built from named fields against the row, the result and the keys they give.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "base/debug.h"
#include "common/status_file.h"
#include "fs/test_root.h"
#include "section_reader.h"
#include "statusmonitor/status_decoder.h"

namespace {

using Keys = std::map<std::string, std::string>;

// A record as the library leaves it when it reports nothing but what `fill` sets.
PrinterDynamicStatus record(const std::function<void(PrinterDynamicStatus&)>& fill)
{
    PrinterDynamicStatus r;
    // A field that fill leaves alone reads as all ones for its width, such as 0xFF or 0xFFFF,
    // which the decoder takes as unreported. Zero would not do, since 0 is a real printer state in
    // the cases below.
    std::memset(&r, 0xFF, sizeof r);
    fill(r);
    return r;
}

// Gives a test its own root, a default QueryState and a zeroed row for printer Q1. State and row
// persist across the calls within one test, which the tests that decode twice depend on.
class Decoder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The member root is constructed before SetUp runs, so it is already in place when the
        // paths are built.
        auto paths = statusfile::BuildStatusPaths();
        SetStatusFilePath(paths.file);
        SetStatusFolderPath(paths.folder);
        // The printer's name is also the section its keys are written to, so it must match the
        // name that keys() reads.
        SetField(row.printerName, u"Q1");
    }
    Keys keys() { return ReadSection(StatusFilePath(), u"Q1"); }

    ps::fs::ScopedTestRoot root;
    QueryState state;
    _ITEMDATA row{};
};

// One record and what decoding it must leave behind. The expected map is compared for equality, so
// a key written beyond those listed fails the case just as a missing one does.
struct Case {
    const char* name;
    std::function<void(PrinterDynamicStatus&)> fill;
    int result;
    uint16_t statusClass, statusValue;
    uint8_t errorFlag;
    Keys expected;  // the whole section afterwards
};

TEST_F(Decoder, RecordsGiveRowsResultsAndKeys)
{
    // Sleep time is split into words: 0x00020005 gives SleepTime 5 and SleepTime_2 2, an
    // unreported one gives 65535 twice, 60 writes no second key and 0 writes neither. Error flag
    // 0x8004 sets the row's error flag through 0x8000 and class 4 through 0x0004, while 0x8000
    // alone sets the flag but returns 0. With 0x0018 both class bits are set and class 16 wins.
    // Check value 0xFFFFFFFE is written as signed, -2. The job owner's 10 bytes are four UTF-16
    // units and their terminator.
    const Case cases[] = {
        {"state only", [](auto& r) { r.printerState = 8; }, 1, 240, 144, 0,
         {{"TonerLow", "0"}, {"SleepTime", "65535"}, {"SleepTime_2", "65535"}}},
        {"toner error with device error", [](auto& r) { r.printerState = 5; r.errorFlag = 0x8004; r.sleepTime = 0; },
         1, 4, 4, 1, {{"TonerLow", "0"}}},
        {"class 16 before class 8", [](auto& r) { r.printerState = 5; r.errorFlag = 0x0018; r.class16Code = 3; r.paperEmpty = 2; r.sleepTime = 0; },
         1, 16, 3, 0, {{"TonerLow", "0"}}},
        {"fatal code unreported", [](auto& r) { r.printerState = 5; r.errorFlag = 0x0001; r.sleepTime = 0; },
         1, 0, 0, 0, {{"TonerLow", "0"}}},
        {"error word unreported", [](auto& r) { r.printerState = 5; r.sleepTime = 0; }, 1, 240, 134, 0, {{"TonerLow", "0"}}},
        {"device error alone", [](auto& r) { r.printerState = 5; r.errorFlag = 0x8000; r.sleepTime = 0; }, 0, 0, 0, 1, {{"TonerLow", "0"}}},
        {"no state, after steps 1-6", [](auto& r) { r.sleepTime = 60; r.crc = 7; }, 0, 0, 0, 0,
         {{"TonerLow", "0"}, {"SleepTime", "60"}, {"CrC", "7"}}},
        {"state 10", [](auto& r) { r.printerState = 10; r.sleepTime = 0x00020005; }, 0, 0, 0, 0,
         {{"TonerLow", "0"}, {"SleepTime", "5"}, {"SleepTime_2", "2"}}},
        {"warnings", [](auto& r) { r.printerState = 0; r.sleepTime = 0; r.tonerWarning[0] = 3; r.wasteWarning = 2; r.furtherWarning = 1; },
         1, 240, 128, 0, {{"TonerLow", "546"}, {"TonerStatusChange", "1"}}},
        {"signed colour check value", [](auto& r) { r.printerState = 1; r.sleepTime = 0; r.crc = 0xFFFFFFFE; }, 1, 240, 133, 0,
         {{"TonerLow", "0"}, {"CrC", "-2"}}},
        {"UTF-16 job owner", [](auto& r) { r.printerState = 4; r.sleepTime = 0; std::memcpy(r.jobOwner, u"PC-7\0", 10); }, 1, 240, 132, 0,
         {{"TonerLow", "0"}, {"JobOwner", "PC-7"}}},
    };
    for (const Case& c : cases) {
        // The expectations below do not say which case they belong to; the trace adds its name to
        // a failure.
        SCOPED_TRACE(c.name);
        // Root, path, row and QueryState are made anew for every case, so no key or remembered
        // check value carries over. Comparing the whole section depends on this.
        ps::fs::ScopedTestRoot fresh;
        auto paths = statusfile::BuildStatusPaths();
        SetStatusFilePath(paths.file);
        _ITEMDATA r{};
        SetField(r.printerName, u"Q1");
        QueryState s;
        EXPECT_EQ(ParseDynamicStatus(s, record(c.fill), r), c.result);
        EXPECT_EQ(r.statusClass, c.statusClass);
        EXPECT_EQ(r.statusValue, c.statusValue);
        EXPECT_EQ(r.errorFlag, c.errorFlag);
        EXPECT_EQ(ReadSection(paths.file, u"Q1"), c.expected);
    }
}

TEST_F(Decoder, TonerEntriesFillColoursAndTheLastOtherCartridge)
{
    // Entries 1 and 4 belong to colours, 0 and 7 do not, so the record exercises both destinations
    // in the row. The fields not set here stay all ones.
    auto r = record([](auto& r) {
        r.printerState = 5;
        r.errorFlag = 0x0004;
        r.tonerEntries[1] = 1;   // cyan
        r.tonerEntries[4] = 6;   // black
        r.tonerEntries[0] = 2;   // waste
        r.tonerEntries[7] = 3;   // a further cartridge: the last one wins
        r.tonerRemain[0] = 40;
        r.tonerRemain[3] = 90;
    });
    EXPECT_EQ(ParseDynamicStatus(state, r, row), 1);
    EXPECT_EQ(row.statusClass, 4);
    EXPECT_EQ(row.tonerStatus[kRowCyan], 1);
    EXPECT_EQ(row.tonerStatus[kRowBlack], 6);
    // No yellow entry was set, and the unreported 0xFF must reach the row as 0 rather than 255.
    EXPECT_EQ(row.tonerStatus[kRowYellow], 0);
    // The row holds a single index and value for cartridges other than the colours, so entry 7
    // with value 3 replaces entry 0 with value 2.
    EXPECT_EQ(row.cartridgeIndex, 7);
    EXPECT_EQ(row.cartridgeValue, 3);
    EXPECT_EQ(row.tonerRemain[0], 40);
    EXPECT_EQ(row.tonerRemain[1], 0);  // unreported
    EXPECT_EQ(row.tonerRemain[3], 90);
}

TEST_F(Decoder, SameColourCheckValueTwiceWritesOnceAndClearsTheFlag)
{
    auto r = record([](auto& r) { r.printerState = 0; r.crc = 1234; });
    // The first call sees 1234 as new, writes it and raises m_bCrc; the second must be given the
    // same state to recognise the value.
    ParseDynamicStatus(state, r, row);
    EXPECT_TRUE(state.m_bCrc);
    // Installed only after the first call, so that the CrC write there is not reported as a
    // failure. Other keys are passed on to the real function and still reach the file.
    statusfile::SetProfileWriterForTest([](LPCWSTR s, LPCWSTR k, LPCWSTR v, LPCWSTR f) -> BOOL {
        EXPECT_NE(std::u16string(k), u"CrC");
        return WritePrivateProfileStringW(s, k, v, f);
    });
    ParseDynamicStatus(state, r, row);
    // The writer is set outside the fixture, so it has to be removed here or it would stay in
    // force after this test.
    statusfile::SetProfileWriterForTest(nullptr);
    EXPECT_FALSE(state.m_bCrc);
    // The value is still the one from the first call: skipping the write must not remove the key.
    EXPECT_EQ(keys()["CrC"], "1234");
}

TEST_F(Decoder, TonerChangeComparesWithWhatTheWindowStored)
{
    // The window stores the row's bytes: an unreported one as 0.
    auto r = record([](auto& r) { r.printerState = 0; r.tonerRemain[3] = 50; });
    for (auto [k, v] : {std::pair{u"CTonerRemain", u"0"}, {u"MTonerRemain", u"0"}, {u"YTonerRemain", u"0"}, {u"KTonerRemain", u"50"}})
        statusfile::WriteStatusKey(StatusFilePath(), u"Q1", k, v);
    // Black is 50 against the stored 50, and the three unreported colours count as 0 against the
    // stored 0, so nothing has changed.
    ParseDynamicStatus(state, r, row);
    EXPECT_EQ(keys()["TonerStatusChange"], "0");
    r.tonerWarning[3] = 1;  // a new warning is a change
    // The toner levels still equal the stored ones, so the 1 can come only from the warning.
    ParseDynamicStatus(state, r, row);
    EXPECT_EQ(keys()["TonerStatusChange"], "1");
}

TEST_F(Decoder, AnsiJobOwnerAndUnterminatedOwnerStayInsideTheirField)
{
    // Form 2 takes the field as single-byte text, so its 32 bytes give 32 characters. With no
    // terminator in the field, its size is the only thing that can end the read.
    state.m_nJobOwnerForm = 2;
    auto r = record([](auto& r) {
        r.printerState = 0;
        std::memset(r.jobOwner, 'A', sizeof r.jobOwner);  // no terminator
    });
    ps::debug::clear();
    LogDynamicRecord(r);
    // The line break straight after the 32nd character shows that the log, too, stops at the end
    // of the field.
    EXPECT_NE(ps::debug::contents().find("Jobonwer: " + std::string(32, 'A') + "\n"), std::string::npos);
    ParseDynamicStatus(state, r, row);
    EXPECT_EQ(keys()["JobOwner"], std::string(32, 'A'));
    // Form 0 reads the same 32 bytes as UTF-16, which makes 16 units of 0x4141.
    state.m_nJobOwnerForm = 0;
    ParseDynamicStatus(state, r, row);
    std::string sixteenUnits;
    for (int i = 0; i < 16; ++i) sixteenUnits += "\xE4\x85\x81";  // U+4141, from the bytes "AA"
    EXPECT_EQ(keys()["JobOwner"], sixteenUnits);
}

TEST_F(Decoder, UnknownStateIsLoggedAsInvalid)
{
    // Emptied first, so that a message logged earlier cannot satisfy the search below.
    ps::debug::clear();
    // The empty fill leaves the printer state at all ones, which matches no known state.
    EXPECT_EQ(ParseDynamicStatus(state, record([](auto&) {}), row), 0);
    EXPECT_NE(ps::debug::contents().find("Common dll data is invalid Function : ParseDynamicStatus"), std::string::npos);
}

}  // namespace
