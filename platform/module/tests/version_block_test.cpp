// Walking version resources: values are found by path, and a node whose lengths do not fit its parent
// stops the walk without a read past the resource.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/endian.h"
#include "module/version_block.h"

namespace {

std::string sample()
{
    ps::module::VersionResource v;
    v.fixed.dwSignature = VS_FFI_SIGNATURE;
    v.fixed.dwFileVersionMS = 0x00080000;
    v.strings = {{u"ProductVersion", u"8,0,22,0"}, {u"Comments", u""}};
    return ps::module::writeVersionResource(v).value();
}

// Offsets in the sample: the root's children start after its 52-byte value.
constexpr size_t kStringFileInfo = 92;
constexpr size_t kStringTable = kStringFileInfo + 36;  // "StringFileInfo" key, padded
constexpr size_t kFirstString = kStringTable + 24;     // "040904b0" key, padded

}  // namespace

TEST(VersionBlock, ValuesAreFoundByPathAndBadLengthsStopTheWalk)
{
    const std::string good = sample();
    ASSERT_EQ(ps::le16(good.data() + kStringFileInfo + 6), u'S');
    ASSERT_EQ(ps::le16(good.data() + kStringTable + 6), u'0');
    ASSERT_EQ(ps::le16(good.data() + kFirstString + 6), u'P');
    auto found = ps::module::findVersionValue(good, u"\\StringFileInfo\\040904b0\\ProductVersion");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->valueLength, 9);
    EXPECT_EQ(found->bytes, 18u);
    EXPECT_TRUE(found->text);
    auto empty = ps::module::findVersionValue(good, u"\\StringFileInfo\\040904b0\\Comments");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->valueLength, 1);  // the terminator alone

    struct Case {
        const char* name;
        size_t cut;        // keep this many bytes (0: all)
        size_t patchAt;    // a WORD to patch (SIZE_MAX: none)
        uint16_t value;
        bool malformed;
    };
    const Case cases[] = {
        {"fewer bytes than a header", 5, SIZE_MAX, 0, true},
        {"root longer than the bytes", good.size() - 2, SIZE_MAX, 0, true},
        {"root shorter than a header", 0, 0, 5, true},
        {"child longer than its parent", 0, kStringTable, 0x7000, true},
        {"child shorter than a header", 0, kStringTable, 2, true},
        {"key without terminator in its node", 0, kFirstString, 10, true},
        {"text value past its node", 0, kFirstString + 2, 200, true},
        {"root value past the root", 0, 2, 0xFFF0, true},
        {"a renamed key is simply not there", 0, kFirstString + 6, u'Q', false},
    };
    for (const Case& c : cases) {
        std::string bytes = c.cut ? good.substr(0, c.cut) : good;
        if (c.patchAt != SIZE_MAX) ps::put_le16(bytes.data() + c.patchAt, c.value);
        // Exactly the bytes, so a read past them is caught.
        std::vector<char> exact(bytes.begin(), bytes.end());
        bool malformed = false;
        auto value = ps::module::findVersionValue(std::string_view(exact.data(), exact.size()),
                                                  u"\\StringFileInfo\\040904b0\\ProductVersion", &malformed);
        EXPECT_FALSE(value) << c.name;
        EXPECT_EQ(malformed, c.malformed) << c.name;
    }
}
