// Field access by name and by dmFields bit on a context's own settings.
#include <gtest/gtest.h>

#include <cstring>

#include "base/errors.h"
#include "driverui/field_access.h"
#include "record_fixture.h"

namespace driverui {
namespace {

using testing::ScopedSettingsWorld;

// Each test works on a context of its own, with a default record and a newly built name table, so
// changes made by one test do not reach the next.
class FieldAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ctx.settings = testing::defaultRecord();
        BuildOemDevFieldTable(&ctx);
    }
    ScopedSettingsWorld world;
    UiContext ctx;
};

TEST_F(FieldAccess, TableHoldsSeventyNamedSlotsWithCutNames)
{
    int named = 0;
    // Each comparison adds 0 or 1, so this counts the slots whose name is not empty.
    for (const OEMDEVFIELD& slot : ctx.fieldTable) named += slot.name[0] != 0;
    EXPECT_EQ(named, 70);
    for (int empty : {35, 36, 37, 38, 39, 43, 44, 46, 53}) {
        EXPECT_EQ(ctx.fieldTable[empty].name[0], 0) << empty;
        EXPECT_EQ(ctx.fieldTable[empty].size, 0u) << empty;
    }
    // Names are cut to 19 characters, which leaves slots 17 and 27 with the same text. A lookup by
    // that name can reach only one of them; the next test expects the field at offset 324.
    EXPECT_STREQ(ctx.fieldTable[17].name, "BookletPrintOnCover");
    EXPECT_STREQ(ctx.fieldTable[27].name, "BookletPrintOnCover");
    // The triple "o" is part of the stored name, and lookups must use this spelling.
    EXPECT_STREQ(ctx.fieldTable[18].name, "BoookletPrintOnBack");
    EXPECT_EQ(ctx.fieldTable[28].offset, 330u);
    EXPECT_EQ(BuildOemDevFieldTable(nullptr), E_PENDING);
}

TEST_F(FieldAccess, LookupByNameResults)
{
    struct Case {
        const char* name;
        size_t size;
        HRESULT result;
        size_t offset;  // of the field reached on success
    };
    // Names must match exactly, including case, and in their cut form: the full
    // "BookletPrintOnCoverOutside" is not found. A size below the field's own is refused, as with
    // 2 bytes for the 4 of ScaleRadio. An empty name finds an unused slot of size 0 and succeeds
    // without copying.
    const Case cases[] = {
        {"Rotate", 2, S_OK, 300},
        {"BookletPrintOnCover", 2, S_OK, 324},
        {"BoookletPrintOnBack", 2, S_OK, 326},
        {"BookletPrintOnCoverOutside", 2, E_INVALIDARG, 0},
        {"PageSize", 2, E_INVALIDARG, 0},
        {"rotate", 2, E_INVALIDARG, 0},
        {"ScaleRadio", 4, S_OK, 280},
        {"ScaleRadio", 2, STRSAFE_E_INSUFFICIENT_BUFFER, 0},
        {"WatermarkData", 832, S_OK, 2200},
        {"WatermarkData", 2, STRSAFE_E_INSUFFICIENT_BUFFER, 0},
        {"", 0, S_OK, 0},  // the first empty slot
    };
    for (const Case& c : cases) {
        // The extra byte keeps both buffers non-empty when the size is 0, so out[0] can still be
        // checked.
        std::vector<BYTE> out(c.size + 1, 0xCD), in(c.size + 1, 0x11);
        EXPECT_EQ(GetOemDevField(&ctx, c.name, out.data(), c.size), c.result) << c.name;
        EXPECT_EQ(SetOemDevField(&ctx, c.name, in.data(), c.size), c.result) << c.name;
        if (c.result == S_OK && c.size) {
            // The first and last byte of the field are compared, which shows that SetOemDevField
            // wrote at the right offset and over the full size.
            const BYTE* field = testing::bytesOf(ctx.privatePart) + c.offset;
            EXPECT_EQ(field[0], 0x11) << c.name;
            EXPECT_EQ(field[c.size - 1], 0x11) << c.name;
        } else {
            EXPECT_EQ(out[0], 0xCD) << c.name << ": copied on failure";
        }
    }
    const XPSDEVMODE before = ctx.settings;
    // The buffer is null as well, yet the answer is about the context.
    EXPECT_EQ(GetOemDevField(nullptr, "Rotate", nullptr, 2), E_PENDING);
    EXPECT_EQ(SetOemDevField(nullptr, "Rotate", nullptr, 2), E_PENDING);
    // A context without a private part gives E_FAIL, unlike a null context, and the record must
    // stay as it was.
    ctx.privatePart = nullptr;
    SHORT v = 1;
    EXPECT_EQ(SetOemDevField(&ctx, "Rotate", &v, 2), E_FAIL);
    EXPECT_EQ(std::memcmp(&before, &ctx.settings, sizeof before), 0);
}

TEST_F(FieldAccess, GetPublicFieldRepairsOutOfRangeValuesInTheRecord)
{
    struct Case {
        DWORD bit;
        void (*set)(DEVMODEW&);
        SHORT answer;
        SHORT (*stored)(const DEVMODEW&);
    };
    // Limits are tested from both sides: 999 copies stay and 1000 become 1; media type 266 stays
    // and 267 becomes 1. Orientation 0 and a negative paper length pass unchanged, so not every
    // odd value is repaired.
    const Case cases[] = {
        {DM_COPIES, [](DEVMODEW& d) { d.dmCopies = 1000; }, 1, [](const DEVMODEW& d) { return d.dmCopies; }},
        {DM_COPIES, [](DEVMODEW& d) { d.dmCopies = 999; }, 999, [](const DEVMODEW& d) { return d.dmCopies; }},
        {DM_ORIENTATION, [](DEVMODEW& d) { d.dmOrientation = 3; }, 1, [](const DEVMODEW& d) { return d.dmOrientation; }},
        {DM_ORIENTATION, [](DEVMODEW& d) { d.dmOrientation = 0; }, 0, [](const DEVMODEW& d) { return d.dmOrientation; }},
        {DM_DUPLEX, [](DEVMODEW& d) { d.dmDuplex = 5; }, 1, [](const DEVMODEW& d) { return d.dmDuplex; }},
        {DM_COLLATE, [](DEVMODEW& d) { d.dmCollate = -2; }, 0, [](const DEVMODEW& d) { return d.dmCollate; }},
        {DM_MEDIATYPE, [](DEVMODEW& d) { d.dmMediaType = 267; }, 1,
         [](const DEVMODEW& d) { return static_cast<SHORT>(d.dmMediaType); }},
        {DM_MEDIATYPE, [](DEVMODEW& d) { d.dmMediaType = 0; }, 1,
         [](const DEVMODEW& d) { return static_cast<SHORT>(d.dmMediaType); }},
        {DM_MEDIATYPE, [](DEVMODEW& d) { d.dmMediaType = 266; }, 266,
         [](const DEVMODEW& d) { return static_cast<SHORT>(d.dmMediaType); }},
        {DM_SCALE, [](DEVMODEW& d) { d.dmScale = 55; }, 100, [](const DEVMODEW& d) { return d.dmScale; }},
        {DM_PAPERLENGTH, [](DEVMODEW& d) { d.dmPaperLength = -7; }, -7, [](const DEVMODEW& d) { return d.dmPaperLength; }},
    };
    for (const Case& c : cases) {
        // All cases share one record, and each writes its own field before reading it.
        c.set(*ctx.publicPart);
        SHORT out = 0x7777;
        EXPECT_EQ(GetPublicField(&ctx, c.bit, &out), S_OK) << c.bit;
        EXPECT_EQ(out, c.answer) << c.bit;
        // The scale is always answered as 100 without a repair, so the stored value is not
        // compared here.
        if (c.bit != DM_SCALE) {
            EXPECT_EQ(c.stored(*ctx.publicPart), c.answer) << c.bit;
        }
    }
    EXPECT_EQ(ctx.publicPart->dmScale, 55);  // DM_SCALE never reads the field
    SHORT out = 0x7777;
    EXPECT_EQ(GetPublicField(&ctx, DM_TTOPTION, &out), E_INVALIDARG);
    // The marker is still there, so a refused bit leaves the caller's variable alone.
    EXPECT_EQ(out, 0x7777);
    EXPECT_EQ(GetPublicField(nullptr, DM_COPIES, &out), E_PENDING);
}

TEST_F(FieldAccess, SetPublicFieldWritesByBit)
{
    SHORT value = -1;
    EXPECT_EQ(SetPublicField(&ctx, DM_MEDIATYPE, &value), S_OK);
    // The 16-bit -1 is widened with its sign to 32 bits, giving 0xFFFFFFFF. Writing does no range
    // check here; the repair belongs to GetPublicField.
    EXPECT_EQ(ctx.publicPart->dmMediaType, 0xFFFFFFFFu);
    value = 1200;
    EXPECT_EQ(SetPublicField(&ctx, DM_PRINTQUALITY, &value), S_OK);
    EXPECT_EQ(ctx.publicPart->dmPrintQuality, 1200);

    const XPSDEVMODE before = ctx.settings;
    // An unsupported bit answers E_FAIL when writing, whereas reading one answers E_INVALIDARG.
    EXPECT_EQ(SetPublicField(&ctx, 0x40, &value), E_FAIL);
    EXPECT_EQ(std::memcmp(&before, &ctx.settings, sizeof before), 0);

    const WCHAR* longName = u"A form name that runs past thirty-one characters";
    EXPECT_EQ(SetPublicField(&ctx, DM_FORMNAME, longName), S_OK);
    // The form name keeps 31 characters, leaving the last of its 32 places for the terminator.
    EXPECT_EQ(std::u16string(ctx.publicPart->dmFormName), std::u16string(longName, 31));

    // 0x1000C joins the bits for form name, paper width and paper length. They are cleared first,
    // so that finding them set proves the call did it.
    DWORD fields = ctx.publicPart->dmFields & ~0x1000Cu;
    ctx.publicPart->dmFields = fields;
    // This selector only marks fields as valid, so no value is needed and null is accepted.
    EXPECT_EQ(SetPublicField(&ctx, kCustomFormFields, nullptr), S_OK);
    EXPECT_EQ(ctx.publicPart->dmFields, fields | 0x1000Cu);
}

}  // namespace
}  // namespace driverui
