// The option model: what counts as a change, and the commit-time answers of Sync.
#include <gtest/gtest.h>

#include "driverui/option_model.h"
#include "record_fixture.h"

namespace driverui {
namespace {

using testing::ScopedSettingsWorld;

class OptionModelTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the default record is made while the settings world is
    // already in place.
    void SetUp() override { ctx.settings = testing::defaultRecord(); }
    ScopedSettingsWorld world;
    UiContext ctx;
};

TEST_F(OptionModelTest, CompareSeesOnlyTheWatchedBits)
{
    struct Case {
        const char* what;
        void (*change)(UiContext&);
        BOOL seen;
    };
    // Some fields are watched only in part: 65636 is 65536 + 100, so its low 16 bits still read
    // 100 and no change is seen. The same holds for bit 16 of dmMediaType.
    const Case cases[] = {
        {"ScaleRadio 100 -> 65636 (same low 16 bits)", [](UiContext& c) { c.privatePart->ScaleRadio = 65636; }, FALSE},
        {"ScaleRadio 100 -> 101", [](UiContext& c) { c.privatePart->ScaleRadio = 101; }, TRUE},
        {"one watermark byte", [](UiContext& c) { c.privatePart->WatermarkData.PageWMFileName[200] = u'x'; }, TRUE},
        {"dmCopies", [](UiContext& c) { c.publicPart->dmCopies = 2; }, TRUE},
        {"booklet back cover inside", [](UiContext& c) { c.privatePart->BoookletPrintOnBackCoverInside = 1; }, TRUE},
        {"dmMediaType high bits", [](UiContext& c) { c.publicPart->dmMediaType |= 0x10000; }, FALSE},
        {"an unwatched field", [](UiContext& c) { c.privatePart->Rotate = 2; }, FALSE},
    };
    for (const Case& c : cases) {
        // The record is reset before the model is built, because the model compares against the
        // values it found at that moment.
        ctx.settings = testing::defaultRecord();
        OptionModel model(&ctx);
        EXPECT_EQ(model.Compare(), FALSE) << c.what;
        c.change(ctx);
        EXPECT_EQ(model.Compare(), c.seen) << c.what;
        // Load takes the changed record as the new baseline, so the same values no longer count as
        // a change.
        model.Load();
        EXPECT_EQ(model.Compare(), FALSE) << c.what;
    }
}

TEST_F(OptionModelTest, SyncAnswersByHolderTagAndChange)
{
    OptionModelHolder holder;
    // Changed before the first Sync, so it becomes part of the baseline and is not reported later.
    ctx.privatePart->Thickness = 3;
    EXPECT_EQ(OptionModel::Sync(&holder, 1, &ctx), 0);  // tag 0 loads, whatever changed
    ASSERT_NE(holder.model, nullptr);

    // With a tag other than 0 Sync compares instead of loading. An unchanged record answers 8 for
    // argument 1 and 2 for argument 2; a changed one answers 4 and 1.
    holder.pageTag = 1;
    EXPECT_EQ(OptionModel::Sync(&holder, 1, &ctx), 8);
    EXPECT_EQ(OptionModel::Sync(&holder, 2, &ctx), 2);

    ctx.publicPart->dmOrientation = 2;
    EXPECT_EQ(OptionModel::Sync(&holder, 1, &ctx), 4);
    // The second call still sees the change, so Sync by itself does not move the baseline.
    EXPECT_EQ(OptionModel::Sync(&holder, 2, &ctx), 1);

    // The comparison goes by value and keeps no changed flag, so putting the old value back counts
    // as no change.
    ctx.publicPart->dmOrientation = 1;  // undone before the commit
    EXPECT_EQ(OptionModel::Sync(&holder, 1, &ctx), 8);

    // A commit that reported the change reloads, so the change is reported once.
    ctx.privatePart->Mirror = 1;
    EXPECT_EQ(OptionModel::Sync(&holder, 1, &ctx), 4);
    holder.model->Reload(&ctx);
    EXPECT_EQ(OptionModel::Sync(&holder, 1, &ctx), 8);

    // Tag 0 loads again even though the holder already has a model. Mirror 0 becomes the new
    // baseline, and the next call with tag 3 finds nothing changed.
    holder.pageTag = 0;
    ctx.privatePart->Mirror = 0;
    EXPECT_EQ(OptionModel::Sync(&holder, 3, &ctx), 0);
    holder.pageTag = 3;
    EXPECT_EQ(OptionModel::Sync(&holder, 3, &ctx), 8);
}

}  // namespace
}  // namespace driverui
