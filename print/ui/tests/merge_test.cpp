// Merging a caller's record, size-aware copies, output in the caller's sizes and the paper lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/errors.h"
#include "record_fixture.h"

namespace driverui {
namespace {

using testing::ScopedSettingsWorld;

// A caller's record in a buffer of exactly dmSize + dmDriverExtra bytes, so ASan sees any read past it.
class CallerRecord {
public:
    // The copy is cut to the smaller of buffer and source: driverExtra 0 keeps just the public
    // part, 100 adds the first 100 private bytes, and kPrivateSize takes in the private part as
    // well. dmDriverExtra is then rewritten, so the record states the size its buffer really has.
    explicit CallerRecord(const XPSDEVMODE& from, WORD driverExtra = kPrivateSize)
        : bytes_(sizeof(DEVMODEW) + driverExtra)
    {
        std::memcpy(bytes_.data(), &from, std::min(bytes_.size(), sizeof from));
        dm().dmDriverExtra = driverExtra;
    }
    DEVMODEW& dm() { return *reinterpret_cast<DEVMODEW*>(bytes_.data()); }
    // Use this only on a record built with kPrivateSize. With a smaller driverExtra the reference
    // reaches past the end of the buffer.
    OEMDEV& oem() { return *reinterpret_cast<OEMDEV*>(bytes_.data() + sizeof(DEVMODEW)); }
    const std::vector<BYTE>& bytes() const { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

TEST(MergeCallerDevMode, RefusesRecordsThatAreNotOursToMerge)
{
    ScopedSettingsWorld world;
    const XPSDEVMODE defaults = testing::defaultRecord();
    struct Case {
        const char* what;
        void (*spoil)(DEVMODEW&);
    };
    // 212 and 224 lie on either side of the 220 bytes a good record states, so the size check has
    // to be exact and not a lower bound. Each of the other cases clears a single field of an
    // otherwise good record, which ties the refusal to that field.
    const Case cases[] = {
        {"dmSize 212", [](DEVMODEW& dm) { dm.dmSize = 212; }},
        {"dmSize 224", [](DEVMODEW& dm) { dm.dmSize = 224; }},
        {"empty device name", [](DEVMODEW& dm) { dm.dmDeviceName[0] = 0; }},
        {"no fields", [](DEVMODEW& dm) { dm.dmFields = 0; }},
        {"no version", [](DEVMODEW& dm) { dm.dmSpecVersion = 0; }},
    };
    for (const Case& c : cases) {
        XPSDEVMODE target = defaults;
        CallerRecord caller(defaults);
        c.spoil(caller.dm());
        // A public value that a merge would normally take: if the record were refused only after
        // some fields had been copied, the 7 would show in the byte comparison below.
        caller.dm().dmCopies = 7;
        EXPECT_EQ(MergeCallerDevMode(&target, &caller.dm()), FALSE) << c.what;
        EXPECT_EQ(std::memcmp(&target, &defaults, sizeof target), 0) << c.what;
    }
    XPSDEVMODE target = defaults;
    // A missing caller record is a success with nothing to merge, unlike a bad one. The target is
    // checked too: once its dmSpecVersion is 0, even a good caller record is refused.
    EXPECT_EQ(MergeCallerDevMode(&target, nullptr), TRUE);
    target.dmPublic.dmSpecVersion = 0;
    CallerRecord caller(defaults);
    EXPECT_EQ(MergeCallerDevMode(&target, &caller.dm()), FALSE);
}

TEST(MergeCallerDevMode, ForeignPrivatePartIsIgnoredButPublicFieldsAreTaken)
{
    ScopedSettingsWorld world;
    const XPSDEVMODE defaults = testing::defaultRecord();
    // Two ways to be foreign: 100 private bytes have the wrong length, while the kPrivateSize
    // record has the right length but a wrong signature. The public fields must merge in both
    // cases.
    for (WORD extra : {WORD{100}, kPrivateSize}) {
        XPSDEVMODE target = defaults;
        CallerRecord caller(defaults, extra);
        if (extra == kPrivateSize) {
            std::memcpy(&caller.oem().Signature, "XXXX", 4);
            // Differs from the defaults on purpose, so copying the foreign private part would
            // break the comparison of the private parts below.
            caller.oem().FavoriteIndex = 3;
        }
        caller.dm().dmCopies = 3;
        caller.dm().dmOrientation = 2;
        ASSERT_EQ(MergeCallerDevMode(&target, &caller.dm()), TRUE);
        EXPECT_EQ(target.dmPublic.dmCopies, 3);
        EXPECT_EQ(target.dmPublic.dmOrientation, 2);
        EXPECT_EQ(target.dmPublic.dmDriverExtra, kPrivateSize);
        EXPECT_EQ(std::memcmp(&target.dmPrivate, &defaults.dmPrivate, sizeof(OEMDEV)), 0) << extra;
    }
}

TEST(MergeCallerDevMode, OurPrivatePartIsTakenAndRepaired)
{
    ScopedSettingsWorld world;
    const XPSDEVMODE defaults = testing::defaultRecord();
    XPSDEVMODE target = defaults;
    CallerRecord caller(defaults);
    // The repair works field by field: Thickness 9 comes out as 2, while MultipleUp 4 is
    // acceptable and passes through unchanged.
    caller.oem().Thickness = 9;
    caller.oem().MultipleUp = 4;
    // The public print quality and the private PrintMode have to agree after the merge; a quality
    // of 1200 goes with mode 1.
    caller.dm().dmPrintQuality = 1200;
    ASSERT_EQ(MergeCallerDevMode(&target, &caller.dm()), TRUE);
    EXPECT_EQ(target.dmPrivate.Thickness, 2);
    EXPECT_EQ(target.dmPrivate.MultipleUp, 4);
    EXPECT_EQ(target.dmPrivate.PrintMode, 1);   // 1200 x 600 dpi
    EXPECT_EQ(target.dmPublic.dmPrintQuality, 1200);
    EXPECT_EQ(caller.oem().Thickness, 9);        // the caller's record is read, never written
}

TEST(MergeCallerDevMode, PublicFieldRules)
{
    ScopedSettingsWorld world;
    // The stored size is in dots at 600 dpi, while the record holds tenths of a millimetre: 3000 x
    // 254 / 600 = 1270, and 4000 x 254 / 600 = 1693.3, cut to 1693. These are the numbers the
    // stored custom paper case expects.
    world.useCustomPaper(CUSTOMPAPER{3000, 4000, {u'M', u'y'}, 0, 0, 301, 1, 3000.f, 4000.f});
    const XPSDEVMODE defaults = testing::defaultRecord();
    struct Case {
        const char* what;
        int country;
        void (*caller)(DEVMODEW&);
        void (*expect)(DEVMODEW&);  // applied to the default target to get the expected result
    };
    // The expect function names just the fields that may change; an empty one means the caller's
    // value is dropped. A paper code always brings its own measurements, so the caller's width of
    // 1 for code 11 gives way to 1480 x 2100. Code 300 has no stored paper and gets the A4 size
    // but keeps its number, whereas the unknown code 100 falls back to the country's standard
    // sheet. The mask 0xE clears the paper size, length and width bits together.
    const Case cases[] = {
        {"custom code without stored paper", 49, [](DEVMODEW& d) { d.dmPaperSize = 300; },
         [](DEVMODEW& d) { d.dmPaperSize = 300; d.dmPaperWidth = 2100; d.dmPaperLength = 2970; }},
        {"stored custom paper", 49, [](DEVMODEW& d) { d.dmPaperSize = 301; },
         [](DEVMODEW& d) { d.dmPaperSize = 301; d.dmPaperWidth = 1270; d.dmPaperLength = 1693; }},
        {"built-in paper", 49, [](DEVMODEW& d) { d.dmPaperSize = 11; d.dmPaperWidth = 1; },
         [](DEVMODEW& d) { d.dmPaperSize = 11; d.dmPaperWidth = 1480; d.dmPaperLength = 2100; }},
        {"unknown code, A4 world", 49, [](DEVMODEW& d) { d.dmPaperSize = 100; }, [](DEVMODEW&) {}},
        {"unknown code, Letter world", 1, [](DEVMODEW& d) { d.dmPaperSize = 100; },
         [](DEVMODEW& d) { d.dmPaperSize = 1; d.dmPaperWidth = 2159; d.dmPaperLength = 2794; }},
        {"paper bit missing on one side", 49, [](DEVMODEW& d) { d.dmPaperSize = 11; d.dmFields &= ~0xEu; },
         [](DEVMODEW&) {}},
        {"quality 300 not taken", 49, [](DEVMODEW& d) { d.dmPrintQuality = 300; d.dmYResolution = 300; },
         [](DEVMODEW&) {}},
        {"copies 1000 not taken", 49, [](DEVMODEW& d) { d.dmCopies = 1000; }, [](DEVMODEW&) {}},
        {"duplex 3", 49, [](DEVMODEW& d) { d.dmDuplex = 3; }, [](DEVMODEW& d) { d.dmDuplex = 3; }},
        {"duplex 6 ignored", 49, [](DEVMODEW& d) { d.dmDuplex = 6; }, [](DEVMODEW&) {}},
        {"media 0 ignored, source 4, collate 2 ignored", 49,
         [](DEVMODEW& d) { d.dmMediaType = 0; d.dmDefaultSource = 4; d.dmCollate = 2; },
         [](DEVMODEW& d) { d.dmDefaultSource = 4; }},
        {"scale and colour taken as they are", 49, [](DEVMODEW& d) { d.dmFields |= DM_SCALE; d.dmScale = -5; d.dmColor = 9; },
         [](DEVMODEW& d) { d.dmColor = 9; }},  // the target lacks DM_SCALE
    };
    for (const Case& c : cases) {
        // Set before the merge because the fallback paper depends on it: 49 leads to A4 and 1 to
        // Letter.
        ps::nls::setUserCountry(c.country);
        XPSDEVMODE target = defaults;
        // With no private bytes the outcome depends on the public rules alone.
        CallerRecord caller(defaults, 0);
        c.caller(caller.dm());
        // Taken after the case has changed the record and before the merge, so any later
        // difference was made by the merge itself.
        const std::vector<BYTE> before = caller.bytes();
        XPSDEVMODE expected = defaults;
        c.expect(expected.dmPublic);
        ASSERT_EQ(MergeCallerDevMode(&target, &caller.dm()), TRUE) << c.what;
        // Comparing the whole public part also catches a rule that changes a field the case does
        // not mention.
        EXPECT_EQ(std::memcmp(&target.dmPublic, &expected.dmPublic, sizeof(DEVMODEW)), 0) << c.what;
        EXPECT_EQ(caller.bytes(), before) << c.what << ": the caller's record was written";
    }
}

TEST(MergeCallerDevMode, DuplexFourOrFiveBringsThePrivateDuplexAlong)
{
    ScopedSettingsWorld world;
    const XPSDEVMODE defaults = testing::defaultRecord();
    XPSDEVMODE target = defaults;
    CallerRecord caller(defaults);
    caller.dm().dmDriverVersion = 0x500;  // not ours: only the public rules apply
    caller.dm().dmDuplex = 5;
    // Both duplex fields carry 5. The private one must arrive even though the foreign driver
    // version keeps the rest of the private part from being treated as ours.
    caller.oem().Duplex = 5;
    ASSERT_EQ(MergeCallerDevMode(&target, &caller.dm()), TRUE);
    EXPECT_EQ(target.dmPublic.dmDuplex, 5);
    EXPECT_EQ(target.dmPrivate.Duplex, 5);
    EXPECT_EQ(target.dmPublic.dmDriverVersion, kDriverVersion);
}

TEST(MergeCallerDevMode, ZeroVersionedTargetTakesTheCallersHeader)
{
    ScopedSettingsWorld world;
    XPSDEVMODE target = testing::defaultRecord();
    // A driver version of 0 marks a target whose header is not settled yet. It takes version and
    // sizes from the caller, here 0x123 with no private bytes, where a versioned target would keep
    // its own.
    target.dmPublic.dmDriverVersion = 0;
    CallerRecord caller(testing::defaultRecord(), 0);
    caller.dm().dmDriverVersion = 0x123;
    ASSERT_EQ(MergeCallerDevMode(&target, &caller.dm()), TRUE);
    EXPECT_EQ(target.dmPublic.dmDriverVersion, 0x123);
    EXPECT_EQ(target.dmPublic.dmDriverExtra, 0);
    EXPECT_EQ(target.dmPublic.dmSize, 220);
}

TEST(CopyDevMode, CopiesPrivateBytesOnlyBetweenEqualSizes)
{
    ScopedSettingsWorld world;
    const XPSDEVMODE defaults = testing::defaultRecord();
    XPSDEVMODE target{};
    // Gives the target a valid public part under another device name, so the full comparison
    // passes only if the source's public part was really copied.
    SetPublicDefaults(&target.dmPublic, u"Other");
    // A fill pattern that makes private bytes left untouched by the copy visible.
    std::memset(&target.dmPrivate, 0x5A, sizeof(OEMDEV));
    EXPECT_EQ(CopyDevMode(&target.dmPublic, sizeof target, &defaults.dmPublic), kRecordSize);
    EXPECT_EQ(std::memcmp(&target, &defaults, sizeof target), 0);

    CallerRecord small(defaults, 100);
    // The pattern is laid again because the first copy replaced it. With 100 private bytes against
    // kPrivateSize nothing private is copied: the result counts only the 220 public bytes, and the
    // target's private part is cleared instead of keeping stale data.
    std::memset(&target.dmPrivate, 0x5A, sizeof(OEMDEV));
    EXPECT_EQ(CopyDevMode(&target.dmPublic, sizeof target, &small.dm()), 220u);
    EXPECT_EQ(target.dmPublic.dmDriverExtra, kPrivateSize);  // the target keeps its own sizes
    const OEMDEV zero{};
    EXPECT_EQ(std::memcmp(&target.dmPrivate, &zero, sizeof zero), 0);
}

TEST(CopyDevMode, ZeroVersionedTargetIsRefusedWhenTheSourceSizesDoNotFit)
{
    ScopedSettingsWorld world;
    const XPSDEVMODE source = testing::defaultRecord();
    auto buffer = std::make_unique<BYTE[]>(300);  // exactly what the caller has; ASan guards the end
    std::memset(buffer.get(), 0, 300);
    auto* target = reinterpret_cast<DEVMODEW*>(buffer.get());
    target->dmSpecVersion = kSpecVersion;
    target->dmSize = 220;
    // Version 0 makes the copy go by the source's sizes, and the source's public and private parts
    // together need more than 300 bytes. The copy must return 0 instead of writing past the end.
    target->dmDriverVersion = 0;
    EXPECT_EQ(CopyDevMode(target, 300, &source.dmPublic), 0u);
    // A stated capacity of 40 cannot hold even the 220-byte public part, so it is refused although
    // the real buffer is larger.
    EXPECT_EQ(CopyDevMode(target, 40, &source.dmPublic), 0u);
    EXPECT_EQ(CopyDevMode(nullptr, 300, &source.dmPublic), 0u);
}

TEST(MergeDevMode, OutputTakesTheSmallerSizesOfCallerAndCurrent)
{
    ScopedSettingsWorld world;
    const XPSDEVMODE current = testing::defaultRecord();
    XPSDEVMODE out;
    // Filled with a non-zero pattern so that the comparison below proves the whole output was
    // written.
    std::memset(&out, 0xEE, sizeof out);
    EXPECT_EQ(MergeDevMode(&current, nullptr, &out.dmPublic, sizeof out), TRUE);
    EXPECT_EQ(std::memcmp(&out, &current, sizeof out), 0);

    CallerRecord caller(current, 0);
    // Exactly the public part and nothing more, which is all that a caller with dmDriverExtra 0
    // has room for.
    std::vector<BYTE> outBytes(220, 0xEE);
    auto* small = reinterpret_cast<DEVMODEW*>(outBytes.data());
    EXPECT_EQ(MergeDevMode(&current, &caller.dm(), small, outBytes.size()), TRUE);
    EXPECT_EQ(small->dmDriverExtra, 0);
    EXPECT_EQ(small->dmSize, 220);
    // Compares the first 64 bytes, the 32 characters of dmDeviceName. The whole public part cannot
    // match, because dmDriverExtra is 0 here and kPrivateSize in the current record.
    EXPECT_EQ(std::memcmp(small, &current.dmPublic, 64), 0);
    // Without a caller record the current sizes apply, and a full record does not fit into 220
    // bytes.
    EXPECT_EQ(MergeDevMode(&current, nullptr, small, outBytes.size()), FALSE);
    EXPECT_EQ(MergeDevMode(&current, nullptr, nullptr, 0), FALSE);
}

TEST(GetDevModeSpecVersion, SizeImpliesTheVersion)
{
    DEVMODEW dm{};
    dm.dmSpecVersion = 0x123;
    // Three sizes stand for a version whatever the field says. Other sizes, such as 220 and 0,
    // fall back to the stored field; 0x123 is a value no size yields, so it shows which path was
    // taken.
    const std::pair<WORD, WORD> cases[] = {{192, 0x320}, {216, 0x400}, {224, 0x401}, {220, 0x123}, {0, 0x123}};
    for (auto [size, version] : cases) {
        dm.dmSize = size;
        EXPECT_EQ(GetDevModeSpecVersion(&dm), version) << size;
    }
    EXPECT_EQ(GetDevModeSpecVersion(nullptr), 0);
}

TEST(LookupPaperSize, BuiltInCustomAndUnknownCodes)
{
    ScopedSettingsWorld world;
    world.useCustomPaper(CUSTOMPAPER{2000, 3100, {}, 0, 0, 290, 1, 2000.f, 3100.f});
    const OEMDEV oem = testing::defaultRecord().dmPrivate;
    // One extent is reused through all the lookups and their order matters: the unknown code 100
    // can be seen to leave the value alone only because the A4 lookup filled it first.
    PaperExtent e;
    // Extents are in dots at 600 dpi: A4 is 210 x 297 mm, which gives about 4960 x 7016.
    LookupPaperSize(&oem, 9, &e);
    EXPECT_EQ(e.width, 4960);
    EXPECT_EQ(e.height, 7016);
    LookupPaperSize(&oem, 100, &e);  // unknown: left as it was
    EXPECT_EQ(e.width, 4960);
    LookupPaperSize(&oem, 290, &e);
    EXPECT_EQ(e.width, 2000);
    EXPECT_EQ(e.height, 3100);
    // The extent still holds 2000 x 3100 from the lookup before, so A4 here was written by this
    // call and is not a leftover.
    LookupPaperSize(nullptr, 290, &e);  // without a private part the store is not asked
    EXPECT_EQ(e.width, 4960);
    EXPECT_EQ(e.height, 7016);
    LookupPaperSize(&oem, 5000, &e);
    EXPECT_EQ(e.width, 4960);
}

}  // namespace
}  // namespace driverui
