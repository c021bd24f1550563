// The paper rules over the compatibility tables, and paper measures checked against GNU units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "driverui/paper_lists.h"
#include "driverui/paper_measure.h"
#include "driverui/paper_rules.h"

namespace driverui {
namespace {

// Checks the compatibility rules, the tables under them and the conversions between dots,
// millimetres and inches. The rule tests feed in paper, media and source codes, among them codes
// without a row, which must answer -1 instead of indexing a table. The measure tests build their
// inputs with two small helpers fixed at 600 dots to the inch. The last test takes its expected
// values from the external GNU units program, run through a temporary file and a pipe, and is
// skipped when that gives no answers.
TEST(PaperRules, DuplexAndSourceAnswers)
{
    UiContext ctx;
    PaperRules rules(&ctx);
    // The answer depends on both codes: paper 37 gives 2 with duplex 2 but 3 with duplex 5, and
    // paper 290 gives 1 with duplex 2 but -1 with duplex 1. -1 means that no rule applies.
    struct Case {
        SHORT paper, duplex;
        LONG expected;
    } duplex[] = {
        {9, 1, -1}, {37, 2, 2}, {37, 5, 3}, {290, 2, 1}, {290, 1, -1}, {9, 3, -1}, {309, 2, -1}, {1, 4, -1}, {27, 4, 2},
        // Codes without a row, some outside the 512 entries of the maps.
        {-1, 2, -1}, {511, 2, -1}, {512, 2, -1}, {32767, 3, -1}, {-32768, 0, -1}, {9, -5, -1},
    };
    for (const Case& c : duplex) EXPECT_EQ(rules.CheckPaperDuplex(c.paper, c.duplex), c.expected) << c.paper << "/" << c.duplex;
    struct Source {
        SHORT paper;
        LONG expected;
    } sources[] = {{37, 1}, {9, -1}, {300, -1}, {277, 1}, {-3, -1}, {32767, -1}};
    for (const Source& c : sources) EXPECT_EQ(rules.IsSourceRestricted(c.paper), c.expected) << c.paper;
    // 70000 does not fit in 16 bits; cut down to a WORD it would turn into 4464, so the range
    // check has to see the full value.
    EXPECT_EQ(rules.MediaRow(70000), -1);
    EXPECT_EQ(rules.MediaRow(-1), -1);
    EXPECT_EQ(rules.MediaRow(266), 8);
    EXPECT_EQ(rules.SourceColumn(5), 5);
    EXPECT_EQ(rules.SourceColumn(6), -1);
}

TEST(PaperLists, TablesFollowTheirRows)
{
    EXPECT_EQ(kPaperNameIds[1], 116u);   // A4
    // Each list entry names its table row by number, so moving a row means changing the entry's
    // row as well.
    for (const MediaEntry& entry : kMediaList) EXPECT_EQ(kMediaRowValues[entry.row], entry.mediaType) << entry.stringId;
    EXPECT_EQ(kMediaSourceTable[MediaRowOf(257)][5], 1);
    EXPECT_EQ(kMediaSourceTable[MediaRowOf(257)][2], 0);
    EXPECT_EQ(kMediaDuplexTable[MediaRowOf(266)][1], 1);
    EXPECT_EQ(kMediaDuplexTable[MediaRowOf(253)][1], 0);
    EXPECT_EQ(kPaperSourceTable[PaperRowOf(277)][2], 0);
}

// The fields are resolution, unit, value and decimals, in that order.
PaperMeasure mm(double value, DWORD decimals) { return {600, kMeasureMillimetres, value, decimals}; }
PaperMeasure dots(double value, DWORD decimals) { return {600, kMeasureDots, value, decimals}; }

std::u16string text(const WCHAR* t) { return std::u16string(t); }

TEST(PaperMeasure, ConversionsTruncateInSinglePrecision)
{
    // 210 / 25.4 × 600 = 4960.62992, which is cut to 4960.629 and not rounded up to 4960.630; the
    // float comparison allows for the last step.
    EXPECT_FLOAT_EQ(static_cast<float>(MeasureToDots(mm(210, 2))), 4960.6294f);
    EXPECT_EQ(std::lround(MeasureToDots(mm(210, 2))), 4961);
    EXPECT_EQ(std::lround(MeasureToDots(mm(297, 2))), 7016);
    EXPECT_EQ(std::floor(MeasureToMillimetres(dots(4961, 2)) * 10 + 0.5), 2100);
    WCHAR out[64];
    // 4961 / 600 = 8.2683, so the text is rounded: cutting it off would give 8.26.
    EXPECT_EQ(text(FormatMeasureInch(dots(4961, 2), out)), u"8.27");
    EXPECT_EQ(text(FormatMeasureInch(dots(7016, 2), out)), u"11.69");
    EXPECT_EQ(text(FormatMeasureMm(dots(4961, 1), out)), u"210.0");
    EXPECT_NEAR(MeasureToMillimetres(dots(4961, 1)), 210.01567, 1e-5);   // decimals 1: not truncated
    // 100 mm is 2362.2047 dots. 2362.2 is less than 0.005 dots away and counts as equal; 2363 is
    // about 0.8 away and does not.
    EXPECT_TRUE(MeasureEquals(mm(100.0, 1), dots(2362.2, 1)));
    EXPECT_FALSE(MeasureEquals(mm(100.0, 1), dots(2363, 1)));
    EXPECT_FALSE(MeasureEquals({600, 7, 1.0, 1}, dots(1, 1)));
    // 1e300 is beyond the range of a float, so the truncating path has to give the same value as
    // the one that does not truncate.
    EXPECT_EQ(MeasureToDots({600, kMeasureMillimetres, 1e300, 2}), MeasureToDots({600, kMeasureMillimetres, 1e300, 1}));
    // A resolution of 0 gives 0 instead of a division by zero.
    EXPECT_EQ(MeasureToMillimetres({0, kMeasureDots, 100, 1}), 0);
    EXPECT_EQ(text(FormatMeasureMm({600, kMeasureMillimetres, 5, 4000000000u}, out)).substr(0, 4), u"5.00");
}

// GNU units' answers to "from" → "to" pairs in one run; empty when units is not there.
std::vector<double> unitsValues(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    // mkstemp writes the final name over the X's, so this has to be a writable array.
    char name[] = "/tmp/units-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return {};
    std::string input;
    // units reads two lines for each conversion, the source and then the target; with -t it prints
    // just the number.
    for (const auto& [from, to] : pairs) input += from + "\n" + to + "\n";
    bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    std::vector<double> values;
    if (written) {
        std::string command = std::string("units -t < ") + name + " 2>/dev/null";
        // Leaving this block runs pclose, which waits for the command to end, so the input file is
        // still there while units reads it.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        double value = 0;
        while (pipe && std::fscanf(pipe.get(), "%lf", &value) == 1) values.push_back(value);
    }
    unlink(name);
    // Reading stops at the first output that is not a number, so one failed conversion discards
    // the whole run and keeps values from being matched to the wrong pair.
    return values.size() == pairs.size() ? values : std::vector<double>{};
}

TEST(PaperMeasure, AgreesWithGnuUnits)
{
    const double sizes[] = {50, 76.2, 95.9999, 100, 105, 110, 127, 139.7, 148, 165, 182, 210, 215.9, 216, 250, 279.4,
                            297, 330, 355.6, 356};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (double size : sizes) pairs.emplace_back(std::to_string(size) + " mm", "inch");
    std::vector<double> inches = unitsValues(pairs);
    if (inches.empty()) GTEST_SKIP() << "GNU units is not installed";
    pairs.clear();
    for (double inch : inches) pairs.emplace_back(std::to_string(inch) + " inch", "mm");
    std::vector<double> back = unitsValues(pairs);
    // The first run has shown that units works, so missing answers here are a failure and not a
    // reason to skip.
    ASSERT_EQ(back.size(), inches.size());
    for (size_t i = 0; i < inches.size(); ++i) {
        // Truncating to 3 decimals in single precision errs by less than 0.001 plus a float's step.
        EXPECT_NEAR(MeasureToDots(mm(sizes[i], 2)), inches[i] * 600, 0.002) << sizes[i];
        EXPECT_NEAR(MeasureToMillimetres(dots(inches[i] * 600, 2)), back[i], 0.0011) << sizes[i];
    }
}

}  // namespace
}  // namespace driverui
