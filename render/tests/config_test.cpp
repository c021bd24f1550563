// The renderer's configuration reader: prefix matching, quotes, comments and the job's keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "config.h"
#include "sorter_dc.h"

namespace {

// Each test writes a short INI text to a temporary file, reads it back through the renderer's
// configuration reader and compares the result. TempIni keeps that file on disk for as long as the
// object lives, so the reader must be used while it is in scope. intOf wraps the open, read and
// close for one integer, and the last test goes through ReadRenderConfig to check the parsed job
// fields.
struct TempIni {
    std::filesystem::path path;
    explicit TempIni(const std::string& text)
    {
        // The process id separates test processes running at once, and the counter separates files
        // within one process.
        path = std::filesystem::temp_directory_path() / ("render_cfg_" + std::to_string(::getpid()) + "_" +
                                                         std::to_string(counter()++) + ".ini");
        // Binary mode keeps \r\n and \n exactly as the case spells them. The unnamed stream closes
        // at the end of this statement, so the text is on disk before a reader opens it.
        std::ofstream(path, std::ios::binary) << text;
    }
    ~TempIni() { std::filesystem::remove(path); }
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};

uint32_t intOf(const std::string& text, const char* section, const char* key, uint32_t def)
{
    TempIni ini(text);
    auto reader = render::CfgIniOpen(ini.path.string());
    uint32_t value = render::CfgIniGetInt(reader.get(), section, key, def);
    render::CfgIniClose(reader.get());
    return value;
}

}  // namespace

TEST(RenderConfig, ValuesFollowTheReadersOwnRules)
{
    struct Case {
        const char* name;
        std::string text;
        const char* key;
        uint32_t expected;
    };
    // With a default of 256, a result of 256 means the key was not found, while 0 means it was
    // found but its value has no leading digits. A key also matches a longer one that it begins:
    // DBGLog stops at the earlier DBGLogPath line and reads 0 from c:\a.log, or 7 from 7\a.log.
    const Case cases[] = {
        {"spaces around equals", "[RENDER_DEBUG]\r\nBandHeight = 128\r\n", "BandHeight", 128},
        {"quoted value", "[RENDER_DEBUG]\r\nBandHeight=\"128\"\r\n", "BandHeight", 128},
        {"leading digits", "[RENDER_DEBUG]\r\nBandHeight=12a\r\n", "BandHeight", 12},
        {"no sign", "[RENDER_DEBUG]\r\nBandHeight=-5\r\n", "BandHeight", 0},
        {"lower-case header", "[render_debug]\nBandHeight=64\n", "BandHeight", 64},
        {"header after a space is none", " [RENDER_DEBUG]\nBandHeight=64\n", "BandHeight", 256},
        {"path before the switch", "[RENDER_DEBUG]\nDBGLogPath=c:\\a.log\nDBGLog=1\n", "DBGLog", 0},
        {"path with digits", "[RENDER_DEBUG]\nDBGLogPath=7\\a.log\nDBGLog=1\n", "DBGLog", 7},
        {"equals then comment takes the next line", "[RENDER_DEBUG]\nCompressMode=;1\nBandHeight=2\n", "CompressMode", 0},
        {"section prefix", "[RENDER_DEBUG2]\nBandHeight=32\n", "BandHeight", 32},
        {"comment after value", "[RENDER_DEBUG]\nBandHeight=96 ; note\n", "BandHeight", 96},
        {"missing key", "[RENDER_DEBUG]\nOther=1\n", "BandHeight", 256},
    };
    for (const Case& c : cases) EXPECT_EQ(intOf(c.text, "RENDER_DEBUG", c.key, 256), c.expected) << c.name;
}

TEST(RenderConfig, OnlyTheFirstHundredSectionsAreIndexed)
{
    std::string text;
    // S0 to S99 use up the hundred places, so LAST is the 101st section and its k=5 is not seen;
    // the default 9 comes back.
    for (int i = 0; i < 100; ++i) text += "[S" + std::to_string(i) + "]\nk=1\n";
    text += "[LAST]\nk=5\n";
    EXPECT_EQ(intOf(text, "S99", "k", 0), 1u);
    EXPECT_EQ(intOf(text, "LAST", "k", 9), 9u);
}

TEST(RenderConfig, MissingFileGivesEveryDefault)
{
    auto reader = render::CfgIniOpen("/nonexistent/render.ini");
    EXPECT_EQ(reader, nullptr);
    char out[16];
    EXPECT_EQ(render::CfgIniGetString(nullptr, "A", "B", "dflt", out, sizeof out), -1);
    EXPECT_STREQ(out, "dflt");
    EXPECT_EQ(render::CfgIniClose(nullptr), 0);
}

TEST(RenderConfig, TonerLimitTexts)
{
    struct Case {
        const char* text;
        uint32_t expected;
    };
    // 201 is accepted and 200 is not; a refused text gives 0, even when it starts with a digit as
    // 3x0 does.
    for (Case c : {Case{"300", 300}, Case{"3x0", 0}, Case{"400", 0}, Case{"201", 201}, Case{"", 0}, Case{"200", 0}})
        EXPECT_EQ(render::ParseTonerLimit(c.text), c.expected) << c.text;
    TempIni ini("[RENDER_DEBUG]\nTonerLimit_Text=300 ; from the service menu\nTonerLimit_Graph=3x0\n");
    SorterDC dc;
    render::ReadRenderConfig(ini.path.string(), dc);
    EXPECT_EQ(dc.dwTonerLimitText, 300u);
    EXPECT_EQ(dc.dwTonerLimitGraph, 0u);
    // The file names neither of these two settings, so these are the defaults.
    EXPECT_EQ(dc.wBandHeightCfg, 256u);
    EXPECT_EQ(dc.CompressMode, meta::CompressMode::Jbig);
}
