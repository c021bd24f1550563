// The shared job options reach the settings record where the property pages would put them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/endian.h"
#include "jobsetup/job_options.h"

namespace {

// Feeds command-line words through the option parser into job options, applies those to a zeroed
// settings record, and checks the fields that come out. The tests tell two stages of refusal
// apart: parse turns down names it does not know, while applyJobOptions turns down values a field
// cannot hold.
bool parse(jobsetup::JobOptions* o, std::vector<std::string> args)
{
    jobsetup::OptionParser p("test");
    jobsetup::addJobOptions(p, o);
    args.insert(args.begin(), "test");
    // The pointers lead into the strings of args, so args must not change from here on.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return p.parse(static_cast<int>(argv.size()), argv.data());
}

TEST(JobOptions, NamedFieldsLandAtTheirOffsetsInTheRecord)
{
    jobsetup::JobOptions o;
    ASSERT_TRUE(parse(&o, {"--set", "MultipleUp=4", "--set", "QROpen=1", "--set", "MacAddress=0A1B2C3D4E5F", "--mono",
                           "--copies", "3", "--duplex", "2"}));
    XPSDEVMODE dm{};
    std::string error;
    ASSERT_TRUE(jobsetup::applyJobOptions(o, &dm, &error)) << error;
    const auto* oem = reinterpret_cast<const uint8_t*>(&dm.dmPrivate);
    EXPECT_EQ(ps::le16(oem + 284), 4);  // MultipleUp in the named-field table
    EXPECT_EQ(dm.dmPrivate.QROpen, 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dm.dmPrivate.MacAddress)), u"0A1B2C3D4E5F");
    // The single --mono switch has to show in both the public and the private half.
    EXPECT_EQ(dm.dmPublic.dmColor, 1);
    EXPECT_EQ(dm.dmPrivate.ColorMode, 1);
    EXPECT_EQ(dm.dmPublic.dmCopies, 3);
    EXPECT_EQ(dm.dmPublic.dmDuplex, 2);
}

TEST(JobOptions, AWatermarkChosenByIndexIsAText)
{
    struct Case {
        std::vector<std::string> args;
        std::u16string text;
    };
    // Index 1 alone gives the text SAMPLE, index 2 takes the caller's text, and no option leaves
    // the text empty.
    for (const Case& c : {Case{{"--watermark", "1"}, u"SAMPLE"},
                          Case{{"--watermark", "2", "--watermark-text", "DRAFT"}, u"DRAFT"}, Case{{}, u""}}) {
        jobsetup::JobOptions o;
        ASSERT_TRUE(parse(&o, c.args));
        XPSDEVMODE dm{};
        std::string error;
        ASSERT_TRUE(jobsetup::applyJobOptions(o, &dm, &error)) << error;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(dm.dmPrivate.WatermarkData.PageWMText)), c.text);
    }
    jobsetup::JobOptions o;
    // Parsing accepts the 65 characters; the refusal comes only when the options are applied.
    ASSERT_TRUE(parse(&o, {"--watermark", "1", "--watermark-text", std::string(65, 'W')}));
    XPSDEVMODE dm{};
    std::string error;
    EXPECT_FALSE(jobsetup::applyJobOptions(o, &dm, &error));
}

TEST(JobOptions, UnknownNamesAndValuesAFieldCannotHoldAreRefused)
{
    jobsetup::JobOptions o;
    EXPECT_FALSE(parse(&o, {"--set", "NoSuchField=1"}));
    EXPECT_FALSE(parse(&o, {"--cfg", "NoSuchKey=1"}));
    struct Case {
        const char* set;
    } cases[] = {{"MultipleUp=40000"}, {"MultipleUp=two"}, {"MacAddress=0123456789012345678901234567890123456789"}};
    // The names are known, so each case must parse first and then fail on its value, with a
    // message.
    for (const Case& c : cases) {
        jobsetup::JobOptions one;
        ASSERT_TRUE(parse(&one, {"--set", c.set}));
        XPSDEVMODE dm{};
        std::string error;
        EXPECT_FALSE(jobsetup::applyJobOptions(one, &dm, &error)) << c.set;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
