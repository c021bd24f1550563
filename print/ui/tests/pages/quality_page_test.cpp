// The quality page's handling of a sub-dialog's result: the custom-settings name fits its field.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "../record_fixture.h"
#include "driverui/quality_page.h"
#include "driverui/ui_language.h"

namespace driverui {
namespace {

// Checks what the quality page does with the custom-settings name once its sub-dialog closes. The
// fixture installs a fake string 268 of 300 characters, longer than the name field, and removes it
// afterwards because the resources are process-wide. One test accepts the dialog and looks for a
// cut name and untouched neighbours; the other expects the old name to stay.
class QualityDialogResult : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProcessUiResources(std::make_shared<testing::FakeResources>(std::map<UINT, std::u16string>{{268, name}}));
    }
    void TearDown() override { SetProcessUiResources(nullptr); }

    const std::u16string name = std::u16string(300, u'n');
};

TEST_F(QualityDialogResult, LongCustomNameLeavesTheFieldsAfterItAlone)
{
    UiContext ctx;
    OEMDEV& oem = ctx.settings.dmPrivate;
    oem.FavoriteIndex = 0x1111;
    oem.PrintMode = 0x2222;
    oem.ImageType = 0x3333;
    oem.PageNormalICMType = 0x4444;
    BYTE after[8];
    // The offset is that of the bytes behind the name, so it has to follow any change in the
    // layout of OEMDEV. The distinct values set above make an overrun visible.
    std::memcpy(after, reinterpret_cast<BYTE*>(&oem) + 864, 8);

    QualityDlgParam param{1, &ctx, 0};
    AfterQualityDialog(nullptr, &ctx, 1, param);

    EXPECT_EQ(std::memcmp(after, reinterpret_cast<BYTE*>(&oem) + 864, 8), 0);
    EXPECT_EQ(std::u16string(oem.FavoriteName), name.substr(0, 255));
}

TEST_F(QualityDialogResult, CancelledDialogKeepsTheName)
{
    UiContext ctx;
    std::memcpy(ctx.settings.dmPrivate.FavoriteName, u"f1", 6);
    QualityDlgParam param{1, &ctx, 0};
    // Two ways to keep the name: a result of 0, then an accepted dialog whose changed flag is 0.
    AfterQualityDialog(nullptr, &ctx, 0, param);
    param.changed = 0;
    AfterQualityDialog(nullptr, &ctx, 1, param);
    EXPECT_EQ(std::u16string(ctx.settings.dmPrivate.FavoriteName), u"f1");
}

}  // namespace
}  // namespace driverui
