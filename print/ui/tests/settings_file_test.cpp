// The settings file: its format read in blocks, its structure, and the three stores on it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/text.h"
#include "driverui/setting_stores.h"
#include "driverui/settings_file.h"
#include "driverui/ui_context.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "record_fixture.h"

namespace driverui {
namespace {

using namespace std::literals;

// Checks the settings file from its text format up to the stores that keep favourites, watermarks
// and custom papers in it. The format tests compose a tree into bytes, or write bytes by hand, and
// feed them to CfgReader in blocks. The store tests work on a real file in the sandbox, where
// ResetSettingsFile must create the lists before entries can be added. They then check results
// through the stores, through a fresh read of the tree, or by comparing the raw bytes.
std::vector<BYTE> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Feeds the data in pieces and returns the finished tree, or null if the reader rejects it. The
// last piece may be shorter: 10 bytes in blocks of 7 arrive as 7 and 3. A block size of 0 would
// never advance the loop; empty data feeds nothing and goes straight to finish.
std::unique_ptr<CfgObject> parse(const std::vector<BYTE>& data, size_t blockSize)
{
    CfgReader reader;
    for (size_t i = 0; i < data.size(); i += blockSize)
        reader.feed(std::span(data.data() + i, std::min(blockSize, data.size() - i)));
    return reader.finish();
}

// The sv suffix keeps the null byte inside the text; a plain C string would end there. That byte
// is part of the value: "1.001" and its terminator make len 6.
constexpr std::string_view kNewFile =
    "<object:cfgobj,type:null,len:0,childobjs:1>\n"
    "<object:version,type:string,len:6,childobjs:0>1.001\0<endobj>\n"
    "<endobj>\n"sv;

TEST(CfgFile, ReadsTheSameTreeFromBlocksOfAnySize)
{
    CfgObject root;
    root.name = "cfgobj";
    root.type = "null";
    AddCfgChild(root, u"version", "string", bytes(std::string_view("1.001\0", 6)));
    EXPECT_EQ(ComposeCfgFile(root), bytes(kNewFile));

    // Value bytes that look like headers are counted, not parsed; a '>' inside a name is part of it.
    CfgObject* list = AddCfgChild(root, u"UIParam", "null", {});
    // The value contains a complete end mark and a header, so a reader that searched for marks
    // instead of counting len bytes would build a different tree.
    AddCfgChild(*list, u"a>b", "binary", bytes("<endobj>\n<object:x,type:null,len:0,childobjs:0>\n>"));
    AddCfgChild(*list, u"Kalibrierung \u00e4", "binary", bytes("\0\0\1"sv));
    const std::vector<BYTE> file = ComposeCfgFile(root);
    // Blocks of 1 split the headers and values at every byte, 7 splits them at uneven places, and
    // 1024 takes this whole file at once.
    for (size_t block : {size_t{1}, size_t{7}, size_t{1024}}) {
        auto tree = parse(file, block);
        ASSERT_NE(tree, nullptr) << block;
        // Composing the tree again and comparing bytes covers names, types, lengths, values and
        // order in one check.
        EXPECT_EQ(ComposeCfgFile(*tree), file) << block;
        const CfgObject* ui = FindCfgChild(*tree, u"UIParam");
        ASSERT_NE(ui, nullptr);
        ASSERT_NE(FindCfgChild(*ui, u"a>b"), nullptr);
        EXPECT_EQ(FindCfgChild(*ui, u"a>b")->value, bytes("<endobj>\n<object:x,type:null,len:0,childobjs:0>\n>"));
        EXPECT_NE(FindCfgChild(*ui, u"Kalibrierung \u00e4"), nullptr);
    }
}

TEST(CfgFile, MalformedFilesGiveNoTree)
{
    const std::string longName(129, 'n');
    const std::string deep = [] {
        std::string s;
        // The loop includes kMaxDepth itself, so one more object is opened than the limit, and
        // none is closed.
        for (int i = 0; i <= CfgReader::kMaxDepth; ++i) s += "<object:d,type:null,len:0,childobjs:1>\n";
        return s;
    }();
    const std::string cases[] = {
        "",
        "no objects at all",
        "<thing:x,type:null,len:0,childobjs:0>",
        "<object:x,kind:null,len:0,childobjs:0>",
        "<object:x,type:null,len:zero,childobjs:0>",
        "<object:x,type:null,len:0,childobjs:>",
        "<object:" + longName + ",type:null,len:0,childobjs:0>",
        "<object:x,type:null,len:0," + std::string(300, 'z'),
        deep,
    };
    for (const std::string& c : cases) EXPECT_EQ(parse(bytes(c), 1024), nullptr) << c.substr(0, 60);
}

TEST(CfgFile, ValueCutShortByTheEndKeepsItsBytes)
{
    auto tree = parse(bytes("<object:r,type:null,len:0,childobjs:1>\n<object:v,type:binary,len:10,childobjs:0>abc"), 1024);
    ASSERT_NE(tree, nullptr);
    const CfgObject* v = FindCfgChild(*tree, u"v");
    ASSERT_NE(v, nullptr);
    // The header promises 10 bytes but 3 arrive; the length is corrected to what is there. Neither
    // object has its end mark, and the tree is still returned.
    EXPECT_EQ(v->length, 3);
    EXPECT_EQ(v->value, bytes("abc"));
}

class SettingsFileTest : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;

    // Returns the file exactly as it lies on disk, null bytes included, for checks that a refused
    // change wrote nothing.
    std::string fileBytes()
    {
        auto host = ps::fs::toHostPath(GetSettingsFilePath());
        std::ifstream in(*host, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::vector<std::u16string> names(SettingStore& store)
    {
        NameList list;
        // GetNames fills the fixed list and returns the number of names, so only the first n
        // entries are read.
        int n = store.GetNames(&list, NameList::kCount);
        std::vector<std::u16string> out;
        for (int i = 0; i < n; ++i) out.emplace_back(list[i]);
        return out;
    }
};

TEST_F(SettingsFileTest, NewFileThenResetBuildsTheFourLists)
{
    std::u16string path = GetSettingsFilePath();
    EXPECT_TRUE(path.ends_with(u"\\VEXO\\krm7300\\krm7300gdisettings.dat"));
    EXPECT_EQ(LastSettingsFilePath(), path);

    // Reading a file that does not exist yet creates it, holding just the version object.
    auto file = ReadSettingsFile(path);
    ASSERT_TRUE(file && file->root);
    EXPECT_EQ(file->root->childCount, 1);
    EXPECT_EQ(fileBytes(), kNewFile);

    SaveSettingStore favourites;
    WatermarkSettingStore watermarks;
    EXPECT_EQ(watermarks.GetNames(nullptr, 0), 0);
    // Resetting one store makes only its own list, which is why the watermark store still refuses
    // an entry. ResetSettingsFile then supplies all four.
    ASSERT_TRUE(favourites.Reset());
    EXPECT_FALSE(watermarks.Add(u"Draft", "x", 1));  // its list does not exist yet
    ASSERT_TRUE(ResetSettingsFile());
    file = ReadSettingsFile(path);
    EXPECT_EQ(file->root->childCount, 2);
    const CfgObject* ui = FindCfgChild(*file->root, u"UIParam");
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->children.size(), 4u);
    EXPECT_EQ(ui->children[0]->name, "savesetting");
    EXPECT_EQ(ui->children[3]->name, "watermarksetting");
}

TEST_F(SettingsFileTest, DamagedFileIsStartedAnewByReset)
{
    ASSERT_TRUE(ResetSettingsFile());
    auto host = ps::fs::toHostPath(GetSettingsFilePath());
    // This parses as a tree but lacks both the version and the UIParam object, so the damage is in
    // the structure and not in the syntax.
    std::ofstream(*host, std::ios::binary | std::ios::trunc) << "<object:cfgobj,type:null,len:0,childobjs:0>\n<endobj>\n";
    CusPaperSettingStore papers;
    // A missing list counts as empty; it is not an error.
    EXPECT_EQ(papers.GetCount(), 0);
    ASSERT_TRUE(papers.Reset());
    auto file = ReadSettingsFile(GetSettingsFilePath());
    ASSERT_NE(FindCfgChild(*file->root, u"version"), nullptr);
    EXPECT_NE(FindCfgChild(*file->root, u"UIParam"), nullptr);
}

TEST_F(SettingsFileTest, NamesAreCutTo31AndReplacedEntriesMoveToTheEnd)
{
    ASSERT_TRUE(ResetSettingsFile());
    WatermarkSettingStore store;
    WatermarkData w{};
    w.PageWMSize = 72;
    ASSERT_TRUE(store.Add(u"A", &w, sizeof w));
    ASSERT_TRUE(store.Add(u"B", &w, sizeof w));
    w.PageWMSize = 96;
    // Adding an existing name drops the old entry and appends the new one, so A, B becomes B, A.
    ASSERT_TRUE(store.Add(u"A", &w, sizeof w));
    EXPECT_EQ(names(store), (std::vector<std::u16string>{u"B", u"A"}));

    // A name of 32 characters is accepted and cut to 31, and Get cuts its argument the same way,
    // so the long name still finds the entry. One of 33 is refused outright.
    const std::u16string name32(32, u'x');
    ASSERT_TRUE(store.Add(name32.c_str(), &w, sizeof w));
    EXPECT_EQ(names(store).back(), std::u16string(31, u'x'));
    WatermarkData back{};
    EXPECT_TRUE(store.Get(name32.c_str(), &back, sizeof back));
    EXPECT_EQ(back.PageWMSize, 96);
    // The size must match what was stored, so a buffer of 2 bytes gets nothing.
    EXPECT_FALSE(store.Get(u"A", &back, 2));  // stored with 832 bytes

    const std::string before = fileBytes();
    const std::u16string name33(33, u'y');
    EXPECT_FALSE(store.Add(name33.c_str(), &w, sizeof w));
    EXPECT_EQ(fileBytes(), before);

    // Names a reader could split elsewhere are refused, and the file stays as it was.
    for (const char16_t* bad : {u"a>b", u"Draft,type:x", u"endobj>", u"x childobjs>y"}) EXPECT_FALSE(store.Add(bad, &w, sizeof w));
    EXPECT_EQ(fileBytes(), before);
    // Commas, colons and '<' are allowed by themselves, in contrast to the refused names above.
    EXPECT_TRUE(store.Add(u"a, b: c<d", &w, sizeof w));
    EXPECT_TRUE(store.Get(u"a, b: c<d", &back, sizeof back));

    EXPECT_TRUE(store.Delete(u"B"));
    EXPECT_FALSE(store.Delete(u"B"));
    // Four entries were present (B, A, the cut name and the punctuated one), and B is gone.
    EXPECT_EQ(store.GetCount(), 3);
    NameList list;
    store.GetNames(&list, NameList::kCount);
    EXPECT_TRUE(list.Contains(u"A"));
    EXPECT_FALSE(list.Contains(u"a"));
}

TEST_F(SettingsFileTest, FavouritesCarryTheWholeRecordAndTheCurrentOneIsReplaced)
{
    ASSERT_TRUE(ResetSettingsFile());
    UiContext ctx;
    ctx.settings = testing::defaultRecord();
    ctx.privatePart->MultipleUp = 4;
    ctx.publicPart->dmCopies = 3;
    SaveSettingStore store;
    // The size is 0 because this store takes a whole UiContext; the comparison below shows that
    // the complete record was kept.
    ASSERT_TRUE(store.Add(u"Four up", &ctx, 0));

    UiContext other;
    ASSERT_TRUE(store.Get(u"Four up", &other, 0));
    EXPECT_EQ(std::memcmp(&other.settings, &ctx.settings, sizeof(XPSDEVMODE)), 0);
    // After loading, the private pointer must refer to this context's own record and not to that
    // of the context that was saved.
    EXPECT_EQ(other.privatePart, &other.settings.dmPrivate);

    ASSERT_TRUE(store.SetCurrent(u"Four up", &ctx, 0));
    // The second call replaces the first, so the list holds a single entry, and the refused name
    // after it leaves that entry in place.
    ASSERT_TRUE(store.SetCurrent(u"Draft", &ctx, 0));
    EXPECT_FALSE(store.SetCurrent(u"a>b", &ctx, 0));
    auto file = ReadSettingsFile(GetSettingsFilePath());
    const CfgObject* current = FindCfgChild(*FindCfgChild(*file->root, u"UIParam"), u"cursetting");
    ASSERT_EQ(current->children.size(), 1u);
    EXPECT_EQ(current->children[0]->name, "Draft");
    // The two record parts take 5608 bytes, leaving 512 for the block that begins with the name.
    EXPECT_EQ(current->children[0]->length, 6120);
    // The favourite's name follows the two parts of the record.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(current->children[0]->value.data() + 5608)), u"Draft");
}

TEST_F(SettingsFileTest, StoredCustomPaperAnswersThePaperLookup)
{
    // No resource library is provided; paper codes are looked up in the stored file. The fixture's
    // world clears these services again when it is destroyed.
    setSettingsServices({nullptr, FindStoredCustomPaper});
    ASSERT_TRUE(ResetSettingsFile());
    CusPaperSettingStore store;
    CUSTOMPAPER small{2400, 3600, {u'P'}, 0, 0, 290, 1, 2400.f, 3600.f};
    CUSTOMPAPER other{3000, 4000, {u'Q'}, 0, 0, 291, 1, 3000.f, 4000.f};
    ASSERT_TRUE(store.Add(u"Postcard", &small, 0));
    ASSERT_TRUE(store.Add(u"Other", &other, 0));
    const OEMDEV oem = testing::defaultRecord().dmPrivate;
    PaperExtent e;
    // Code 291 belongs to the second entry, so the lookup must compare codes and cannot just take
    // the first paper.
    LookupPaperSize(&oem, 291, &e);
    EXPECT_EQ(e.width, 3000);
    EXPECT_EQ(e.height, 4000);
    // No stored paper has code 292, so the default extent must overwrite the 3000 by 4000 left in
    // e.
    LookupPaperSize(&oem, 292, &e);
    EXPECT_EQ(e.width, 4960);
    EXPECT_EQ(e.height, 7016);
}

}  // namespace
}  // namespace driverui
