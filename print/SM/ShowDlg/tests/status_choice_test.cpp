// The pop-up's first refresh for a printer's section: title, description, picture number and toner
// line, with string resources shown as "{id}".
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "base/text.h"
#include "common/status_file.h"
#include "fs/test_root.h"
#include "profile/profile.h"
#include "showdlg/fault_table.h"
#include "showdlg/status_choice.h"

namespace {

// Passed as the string loader, it turns 1027 into "{1027}". The expected values then show which
// strings were chosen and in what order, and no resource library is needed.
std::u16string ids(UINT id) { return u"{" + ps::to_utf16(std::to_string(id)) + u"}"; }

constexpr char16_t kFile[] = u"C:\\StatusWatch.dat";
constexpr char16_t kPrinter[] = u"P";
// The toner line when no K value is stored: each colour gets string 1012 in place of a number.
constexpr char kAllUnknown[] = "{5000}:{1012}  {5001}:{1012}  {5002}:{1012}  {5003}:{1012}";

class PopupRefresh : public ::testing::Test {
protected:
    using Keys = std::vector<std::pair<const char*, const char*>>;

    // Stores the keys, takes the first refresh, and deletes the section before returning, so each
    // call starts from an empty section. The result is taken before the deletion. A test may
    // therefore call this many times on the same file and printer.
    PopupView view(const Keys& keys, bool percentFirst = false)
    {
        for (auto [key, value] : keys)
            statusfile::WriteStatusKey(kFile, kPrinter, ps::to_utf16(key), ps::to_utf16(value));
        PopupView shown = FirstRefreshView(kFile, kPrinter, percentFirst, ids);
        DeleteSection();
        return shown;
    }
    // The null key name removes the whole section with all its entries.
    void DeleteSection() { WritePrivateProfileStringW(kPrinter, nullptr, nullptr, kFile); }

    ps::fs::ScopedTestRoot root_;
};

std::string utf8(const std::u16string& text) { return ps::to_utf8(text); }

// Runs one refresh for each row and compares the title, the description and the picture number. An
// empty title and description with kKeepPicture is the blank outcome; 7016, 7017 and 1242 are the
// fallback for values that match no rule.
TEST_F(PopupRefresh, StatusSectionGivesTitleDescriptionAndPicture)
{
    struct Case {
        // In rows with keys, Status comes first and the deciding value second, because the failure
        // label is built from those two.
        Keys keys;
        const char* title;
        const char* description;
        int picture;  // after the offsets; kKeepPicture
    };
    // Some rows by number: 73729 is 65536 + 8193, so its low 16 bits find the fault text of 8193.
    // Paper status 8 with value 2 gives picture 1200 for panel kind 7 and 1300 for kind 2. In
    // status 16 the model row moves picture 1510 to 1558. Cartridge "-8" gives the fallback
    // because a leading dash splits to two zeros. TonerLow 16 replaces the texts of 128/1 but not
    // those of 8/1.
    const Case cases[] = {
        // Fault: the fault text follows string 1027 directly; no entry, or an entry without text, adds nothing.
        {{{"Status", "1"}, {"FatalError", "8210"}}, "{1027}(FE 0902-00)", "{2480}", 1207},
        {{{"Status", "1"}, {"FatalError", "8199"}}, "{1027}", "{2480}", 1207},
        {{{"Status", "1"}, {"FatalError", "8224"}}, "{1027}", "{2480}", 1207},
        {{{"Status", "1"}, {"FatalError", "73729"}}, "{1027}(FE 0142-01)", "{2480}", 1207},  // low 16 bits
        // Paper path: the first bit decides; the ignored bits give the blank outcome.
        {{{"Status", "2"}, {"ValueCode", "49152"}}, "{1051}", "{1052}", 1208},
        {{{"Status", "2"}, {"ValueCode", "512"}}, "", "", kKeepPicture},
        {{{"Status", "2"}, {"ValueCode", "256"}}, "{7016}", "{7017}", 1242},
        // Toner and cartridge.
        {{{"Status", "4"}, {"TonerStatus", "1-0-0-0"}}, "{2847}", "{3008}\n{2003}", 1216},
        {{{"Status", "4"}, {"TonerStatus", "5-0-0-0"}}, "{2847}", "{3010}\n{7010}\n{2003}", 1224},
        {{{"Status", "4"}, {"TonerStatus", "5-0-0-1"}}, "{2847}", "{3010}\n{3011}\n{2003}", 1242},
        {{{"Status", "4"}, {"TonerStatus", "0-6-0-6"}}, "{2847}", "{3016}\n{7010}\n{2003}", kKeepPicture},
        {{{"Status", "4"}, {"TonerStatus", "1-2-0-0"}}, "{2847}", "{3008}\n{3015}\n{2003}", 1242},
        {{{"Status", "4"}, {"TonerStatus", "2-2-18-0"}}, "{2847}", "{3009}\n{3015}\n{3006}\n{2003}", 1242},
        {{{"Status", "4"}, {"TonerStatus", "2-0-2-0-9"}}, "{2847}", "{3009}\n{3006}\n{2003}", 1223},
        {{{"Status", "4"}, {"TonerStatus", "x-1"}}, "{2847}", "{3014}\n{2003}", 1216},
        {{{"Status", "4"}, {"TonerStatus", "3-3-3-3"}}, "{7016}", "{7017}", 1242},
        {{{"Status", "4"}, {"Cartridge", "0-8"}}, "{3020}", "{2000}", 1230},
        {{{"Status", "4"}, {"Cartridge", "0-1"}}, "{3017}", "{2004}", 1235},
        {{{"Status", "4"}, {"Cartridge", "1-8"}}, "{7016}", "{7017}", 1242},
        {{{"Status", "4"}, {"Cartridge", "-8"}}, "{7016}", "{7017}", 1242},
        // Paper: the panel kind picks the description and the picture offset.
        {{{"Status", "8"}, {"ValueCode", "16"}}, "", "", kKeepPicture},
        {{{"Status", "8"}, {"ValueCode", "17"}, {"DISPLAY", "4"}}, "{4000}", "{5556}", 1400},
        {{{"Status", "8"}, {"ValueCode", "2"}, {"DISPLAY", "2"}}, "{2065}", "{5502}", 1300},
        {{{"Status", "8"}, {"ValueCode", "2"}, {"DISPLAY", "7"}}, "{2065}", "{2066}", 1200},
        {{{"Status", "16"}, {"ValueCode", "1"}, {"DISPLAY", "3"}}, "{7008}", "{5533}", 1510},
        {{{"Status", "16"}, {"ValueCode", "1"}, {"DISPLAY", "3"}, {"Model", "VEXO KRM7300ADN"}}, "{7008}", "{5533}", 1558},
        {{{"Status", "16"}, {"ValueCode", "10"}}, "{1324}", "{1416}", kKeepPicture},
        {{{"Status", "16"}, {"ValueCode", "22"}}, "", "", kKeepPicture},
        {{{"Status", "16"}, {"ValueCode", "9"}}, "{7016}", "{7017}", 1242},
        {{{"Status", "32"}, {"ValueCode", "36"}}, "", "", kKeepPicture},
        {{{"Status", "64"}, {"ValueCode", "6"}}, "{1336}{1348}", "{1550}", 1237},
        {{{"Status", "128"}, {"ValueCode", "64"}, {"DISPLAY", "1"}}, "{7018}", "{7022}", 1247},
        {{{"Status", "128"}, {"ValueCode", "256"}}, "", "", kKeepPicture},
        {{{"Status", "256"}, {"ValueCode", "1"}}, "{20020}", "{2221}", 1207},
        {{{"Status", "256"}, {"ValueCode", "9"}}, "{20007}", "{2228}", 1207},
        {{{"Status", "256"}, {"ValueCode", "10"}}, "{20008}", "{2230}", 1207},
        {{{"Status", "256"}, {"ValueCode", "22"}}, "{7016}", "{7017}", 1242},
        // Toner low: excluded states, the title rule and the three description ranges.
        {{{"Status", "240"}, {"ValueCode", "130"}, {"TonerLow", "5"}}, "{1043}", "{1044}", 1225},
        {{{"Status", "240"}, {"ValueCode", "131"}, {"TonerLow", "5"}}, "{3104}", "{1060}", 1231},
        {{{"Status", "0"}, {"TonerLow", "16"}}, "{3115}", "{1061}", 1243},
        {{{"Status", "0"}, {"TonerLow", "40"}}, "{3132}", "{1060}", 1224},
        {{{"Status", "0"}, {"TonerLow", "512"}}, "{3100}", "{1060}", 1231},
        {{{"Status", "0"}, {"TonerLow", "800"}}, "{3132}", "{1062}", 1244},
        {{{"Status", "128"}, {"ValueCode", "1"}, {"TonerLow", "16"}}, "{3115}", "{1061}", 1243},
        {{{"Status", "8"}, {"ValueCode", "1"}, {"TonerLow", "16"}}, "{4000}", "{2103}", 1200},
        // Nothing stored: the fallback.
        {{}, "{7016}", "{7017}", 1242},
    };
    for (const Case& c : cases) {
        PopupView shown = view(c.keys);
        // Fault 8210 is labelled "1/8210". The empty row needs its own label, since keys[0] would
        // be out of range. Further keys are not shown, so both rows for status 8 with value 2 read
        // "8/2"; their expected texts tell them apart.
        std::string label = c.keys.empty() ? "(none)" : std::string(c.keys[0].second) + "/" +
                                                            (c.keys.size() > 1 ? c.keys[1].second : "");
        EXPECT_EQ(utf8(shown.title), c.title) << label;
        EXPECT_EQ(utf8(shown.description), c.description) << label;
        EXPECT_EQ(shown.picture, c.picture) << label;
    }
}

// The line has three forms: four values, four unknown texts, or a single unknown text that hides
// stored levels.
TEST_F(PopupRefresh, TonerLineShowsTheFourValuesOrTheUnknownText)
{
    struct Case {
        Keys keys;
        bool percentFirst;
        const char* line;
    };
    // Four different numbers, so two colours in the wrong order would show in the line.
    const Keys levels = {{"CTonerRemain", "10"}, {"MTonerRemain", "20"}, {"YTonerRemain", "30"}, {"KTonerRemain", "40"}};
    // Works on a copy, so the shared levels stay as they are for the other rows.
    auto with = [&](Keys extra) {
        Keys keys = levels;
        keys.insert(keys.end(), extra.begin(), extra.end());
        return keys;
    };
    // C, M and Y without K count as unknown altogether. Status 126 and the pair 240/129 give the
    // single text even though all four levels are stored, while 240/130 shows them. With
    // percentFirst, 35 becomes "%35" instead of "35%".
    const Case cases[] = {
        {levels, false, "{5000}:10%  {5001}:20%  {5002}:30%  {5003}:40%"},
        {{{"CTonerRemain", "35"}, {"MTonerRemain", "35"}, {"YTonerRemain", "35"}, {"KTonerRemain", "35"}}, true,
         "{5000}:%35  {5001}:%35  {5002}:%35  {5003}:%35"},
        {{{"CTonerRemain", "10"}, {"MTonerRemain", "20"}, {"YTonerRemain", "30"}}, false, kAllUnknown},
        {{}, true, kAllUnknown},
        {with({{"Status", "126"}}), false, "{1012}"},
        {with({{"Status", "240"}, {"ValueCode", "129"}}), false, "{1012}"},
        {with({{"Status", "240"}, {"ValueCode", "130"}}), false, "{5000}:10%  {5001}:20%  {5002}:30%  {5003}:40%"},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8(view(c.keys, c.percentFirst).tonerLine), c.line);
}

TEST_F(PopupRefresh, LongValuesAreCutToTheirBuffers)
{
    // Must be a named string: the key list holds only the pointer from c_str(), which has to stay
    // valid while view() stores it.
    const std::string k(100, '7');
    // Of the 100 digits 63 remain, what a buffer of 64 holds beside its terminator. The line ends
    // in digits because the cut takes the percent sign too. The missing C, M and Y leave their
    // places blank.
    EXPECT_EQ(view({{"KTonerRemain", k.c_str()}}).tonerLine,
              u"{5000}:%  {5001}:%  {5002}:%  {5003}:" + std::u16string(63, u'7'));
    // Ignores the id and returns 300 characters, more than either buffer checked below can hold.
    auto longText = [](UINT) { return std::u16string(300, u'x'); };
    // Called directly because view() always passes ids as the loader. The section is empty again
    // by now, so the title is the fallback and the toner line the unknown one, both made from the
    // long text.
    PopupView shown = FirstRefreshView(kFile, kPrinter, false, longText);
    EXPECT_EQ(shown.title.size(), 255u);
    EXPECT_EQ(shown.tonerLine.size(), 259u);
}

TEST_F(PopupRefresh, PowerOffAndPauseWriteTheirDebugTexts)
{
    // The comparison below covers the whole debug text, so anything written earlier has to go.
    ps::debug::clear();
    view({{"Status", "126"}});
    view({{"Status", "240"}, {"ValueCode", "129"}});
    // One line for each refresh, in the order of the calls. These are the same two states that
    // reduce the toner line to the single text.
    EXPECT_EQ(ps::debug::contents(), "--------------------------PRINT_STATUS_POWEROFF-------------\n"
                                     "--------------------------PRINT_STATUS_PAUSE-------------\n");
}

TEST(FaultCodes, FirstMatchGivesTheTextAndGapsGiveNone)
{
    EXPECT_EQ(FaultCodeText(8193), u"(FE 0142-01)");
    EXPECT_EQ(FaultCodeText(8219), u"(FE 0282-00)");
    // Codes outside, between and just after the entries give an empty text and no error. This is
    // why faults 8199 and 8224 in the table above leave the title at "{1027}" with nothing after
    // it.
    for (WORD gap : {8192, 8199, 8220, 8223, 8224, 8226, 8227, 0}) EXPECT_EQ(FaultCodeText(gap), u"") << gap;
}

TEST(SectionFields, CartridgeAndTonerStatusSplitAtDashes)
{
    // A leading dash spoils the whole value: both numbers become 0, and the 3 and 4 are not used.
    // Otherwise a part that is no number, or is missing, counts as 0 and the other part is kept.
    EXPECT_EQ(SplitCartridge(u"-3-4"), (std::array<int, 2>{0, 0}));
    EXPECT_EQ(SplitCartridge(u"2-x"), (std::array<int, 2>{2, 0}));
    EXPECT_EQ(SplitCartridge(u"7"), (std::array<int, 2>{7, 0}));
    // The fifth part is dropped, so "2-0-2-0-9" in the status table is judged by its first four
    // numbers alone.
    EXPECT_EQ(SplitTonerStatus(u"1-2-3-4-5"), (std::array<int, 4>{1, 2, 3, 4}));
    // An empty part keeps its place as 0, so the 3 stays third and does not move up to the second
    // colour; the missing fourth part is 0 as well.
    EXPECT_EQ(SplitTonerStatus(u"1--3"), (std::array<int, 4>{1, 0, 3, 0}));
    EXPECT_EQ(SplitTonerStatus(u""), (std::array<int, 4>{}));
}

}  // namespace
