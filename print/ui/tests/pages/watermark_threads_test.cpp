// Two document sheets on two threads of one application, each editing watermarks in its own editor, and
// the watermark store when a write fails half-way.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <barrier>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../record_fixture.h"
#include "base/errors.h"
#include "base/message_box.h"
#include "base/text.h"
#include "driverui/favourites.h"
#include "driverui/setting_stores.h"
#include "driverui/settings_file.h"
#include "driverui/page_utilities.h"
#include "driverui/watermark_page.h"
#include "fs/paths.h"
#include "fs/test_child.h"
#include "fs/test_root.h"
#include "module/library.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_queue.h"
#include "ui/uitest.h"
#include "ui/window.h"

namespace driverui {
namespace {

std::u16string textOf(const WatermarkData& record) { return std::u16string(record.PageWMText); }

std::vector<std::u16string> storedTexts()
{
    std::vector<std::u16string> texts;
    for (const WatermarkData& record : ListStoredWatermarks()) texts.push_back(textOf(record));
    return texts;
}

class WatermarkSheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ResetSettingsFile());
        auto folder = ps::fs::toHostPath(u"C:\\Pack");
        ASSERT_TRUE(folder);
        std::filesystem::create_directories(*folder);
        std::filesystem::copy_file(ID_ECHO_PACK, *folder / "krm7300gdiuitest.dll.so");
        pack_ = LoadLibraryW(u"C:\\Pack\\krm7300gdiuitest.dll");
        ASSERT_NE(pack_, nullptr) << GetLastError();
    }
    void TearDown() override
    {
        if (pack_) FreeLibrary(pack_);
    }

    ps::fs::ScopedTestRoot root_;
    testing::ScopedSettingsWorld world_;
    HMODULE pack_ = nullptr;
};

// Each sheet's thread opens a new text watermark twice while the other does the same; in one round it
// types its text and saves while the other cancels, in the next the other way round. Both saved
// records arrive whole, and each sheet keeps the watermark it saved.
TEST_F(WatermarkSheets, TwoSheetsOnTwoThreadsSaveWhileTheOtherCancels)
{
    std::barrier sync(2);
    auto sheet = [&](const std::u16string& text, int saveRound, WatermarkData& chosen) {
        UiContext ctx;
        ctx.resourceLibrary = pack_;
        for (int round = 0; round < 2; ++round) {
            const bool save = round == saveRound;
            ps::ui::test::onDialog(kTextWatermarkTemplate, [&](HWND dialog) {
                sync.arrive_and_wait();  // both editors are open
                if (save) {
                    HWND box = GetDlgItem(dialog, 1218);
                    SetFocus(box);
                    SendMessageW(box, EM_SETSEL, 0, -1);
                    SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
                    ps::ui::test::pump();
                }
                ps::ui::test::click(GetDlgItem(dialog, save ? IDOK : IDCANCEL));
            });
            WatermarkDlgParam param{0, &ctx};
            const INT_PTR result = RunModalDialog(pack_, kTextWatermarkTemplate, nullptr, TextWatermarkDlgProc,
                                                  reinterpret_cast<LPARAM>(&param));
            EXPECT_EQ(result != 0, save) << ps::to_utf8(text) << " round " << round;
            sync.arrive_and_wait();  // both editors are closed
        }
        chosen = ctx.settings.dmPrivate.WatermarkData;
    };
    WatermarkData first{}, second{};
    std::thread a(sheet, u"first sheet's mark", 0, std::ref(first));
    std::thread b(sheet, u"second sheet's mark", 1, std::ref(second));
    a.join();
    b.join();

    EXPECT_EQ(textOf(first), u"first sheet's mark");
    EXPECT_EQ(textOf(second), u"second sheet's mark");
    const std::vector<std::u16string> texts = storedTexts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), u"first sheet's mark"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), u"second sheet's mark"), 1);
    for (const WatermarkData& record : ListStoredWatermarks())
        if (record.PageWMIndex >= 4) EXPECT_EQ(std::u16string(record.PageWMName), textOf(record));
}

// The id-order rewrite is one write: when the file cannot grow (a file-size limit in a child process),
// the rewrite fails and the file still holds every watermark, in its old order.
TEST(WatermarkStoreWrite, AFailedRewriteLeavesEveryWatermark)
{
    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    ASSERT_TRUE(ResetSettingsFile());
    WatermarkData mine = WatermarkPreset(1);
    mine.PageWMIndex = 7;
    std::u16string_view name = u"mine";
    for (size_t i = 0; i < 33; ++i) mine.PageWMName[i] = i < name.size() ? name[i] : u'\0';
    const WatermarkData out[] = {WatermarkPreset(3), mine, WatermarkPreset(1), WatermarkPreset(0), WatermarkPreset(2)};
    ASSERT_TRUE(WatermarkSettingStore().Rewrite(out, 5));
    const WatermarkData sorted[] = {WatermarkPreset(0), WatermarkPreset(1), WatermarkPreset(2), WatermarkPreset(3), mine};

    const pid_t child = ps::fs::spawnChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{512, 512};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
        return WatermarkSettingStore().Rewrite(sorted, 5) ? 1 : 0;
    });
    ASSERT_EQ(ps::fs::childExitCode(child), 0) << "the rewrite did not fail";

    std::vector<SHORT> ids;
    for (const WatermarkData& record : ListStoredWatermarks()) ids.push_back(record.PageWMIndex);
    EXPECT_EQ(ids, (std::vector<SHORT>{3, 7, 1, 0, 2}));
    // Nothing of the failed write is left beside the file.
    auto file = ps::fs::toHostPath(GetSettingsFilePath());
    ASSERT_TRUE(file);
    for (const auto& entry : std::filesystem::directory_iterator(file->parent_path()))
        EXPECT_EQ(entry.path(), *file) << "left over: " << entry.path();
}

}  // namespace
}  // namespace driverui
