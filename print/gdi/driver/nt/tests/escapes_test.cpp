// The escapes: one table of calls with their sizes, results and outputs, then the state they change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/endian.h"
#include "base/errors.h"
#include "dl_frame.h"
#include "entry_points.h"
#include "pdev.h"
#include "settings.h"

namespace {

// Sends escape codes to driver::Escape and checks the return value, the output bytes, the log and
// the PDEV fields they change. Device makes an instance with default settings and hangs it on a
// SURFOBJ, through which Escape finds it. Numbers travel as little-endian bytes built by u16 and
// u32. State stays in the instance between calls, so the steps within a test depend on their
// order.
struct Device {
    Device()
    {
        GDIINFO gi{};
        DEVINFO di{};
        pdev = reinterpret_cast<driver::PDEV*>(driver::EnablePDEV(nullptr, nullptr, 0, nullptr, sizeof gi,
                                                                  reinterpret_cast<ULONG*>(&gi), sizeof di, &di, nullptr,
                                                                  const_cast<LPWSTR>(u"Test printer"), nullptr));
        so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    }
    ~Device()
    {
        if (pdev)
            driver::DisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    }
    // Empty input is passed as a null pointer with size 0, and so is a missing or empty output
    // vector. The output size is the vector's size, so a test picks a short buffer by making the
    // vector short.
    ULONG escape(ULONG code, std::vector<uint8_t> in, std::vector<uint8_t>* out = nullptr)
    {
        return driver::Escape(&so, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
                              out ? static_cast<ULONG>(out->size()) : 0, out && !out->empty() ? out->data() : nullptr);
    }
    driver::PDEV* pdev = nullptr;
    SURFOBJ so{};
};

// Low byte first: 0x5001 becomes 01 50.
std::vector<uint8_t> u16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
std::vector<uint8_t> u32(uint32_t v)
{
    std::vector<uint8_t> b(4);
    ps::put_le32(b.data(), v);
    return b;
}

TEST(Escapes, TableOfSizesAndResults)
{
    struct Case {
        const char* what;
        ULONG code;
        std::vector<uint8_t> in;
        size_t outSize;
        ULONG result;
        // Compared as a prefix of the output, so it must not be longer than outSize; an empty list
        // skips the comparison.
        std::vector<uint8_t> out;   // expected start of the output, when given
    };
    // Many rows sit one byte under a required size: 10 against the 11 of "GDI Driver" with its
    // NUL, 831 against 832, 79 against 80, 1035 against 1036. The copy count is held to 1 through
    // 999, so 0 gives 1 and 1000 gives 999, and the support query for code 17 answers with that
    // upper limit. A support query looks at the low 16 bits of its code, which is why 0x7FFFFFFF
    // counts as 0xFFFF.
    const Case cases[] = {
        {"query watermark data", 8, u16(0x5001), 0, 1, {}},
        {"query copy count", 8, u16(17), 0, 999, {}},
        {"query watermark tile", 8, u16(0x5003), 0, 0, {}},
        {"query 0x7FFFFFFF tests 0xFFFF", 8, u32(0x7FFFFFFF), 0, 0, {}},
        {"query without its code", 8, {0x01}, 0, 0, {}},
        {"copies 0", 17, u32(0), 4, 1, u32(1)},
        {"copies 5", 17, u32(5), 4, 1, u32(5)},
        {"copies 1000", 17, u32(1000), 4, 1, u32(999)},
        {"copies 0xFFFFFFFF", 17, u32(0xFFFFFFFF), 4, 1, u32(999)},
        {"copies without input", 17, {1, 0}, 4, 0xFFFFFFFF, u32(0)},
        {"technology, 11 bytes", 20, {}, 11, 1, {'G', 'D', 'I', ' ', 'D', 'r', 'i', 'v', 'e', 'r', 0}},
        {"technology, 10 bytes", 20, {}, 10, 0, std::vector<uint8_t>(10, 0)},
        {"device units", 42, {}, 0, 0, {}},
        {"watermark data, 831 bytes", 0x5001, {}, 831, 0, std::vector<uint8_t>(831, 0)},
        {"watermark tile", 0x5003, std::vector<uint8_t>(36, 1), 0, 0, {}},
        {"watermark skip leaves the output", 0x5005, {}, 4, 0, u32(0)},
        {"page notify", 0x5006, {}, 0, 0, {}},
        {"page number, 3 bytes", 0x5009, {}, 3, 0, {0, 0, 0}},
        {"set page number, 5 bytes", 0x500A, std::vector<uint8_t>(5, 1), 0, 0, {}},
        {"orientation", 0x500C, {}, 4, 1, u32(1)},
        {"job qword, 4 bytes", 0x500B, {}, 4, 0, u32(0)},
        {"outside reference refused", 0x500D, std::vector<uint8_t>(8, 0x41), 0, 0, {}},
        {"plain source info", 0x5012, {}, 80, 0, std::vector<uint8_t>(80, 0)},
        {"physical page", 0x5015, {}, 4, 0, u32(0)},
        {"trace mark info, 79 bytes", 0x5017, {}, 79, 0, {}},
        {"trace mark info", 0x5017, {}, 80, 1, {}},
        {"job data 1, 1035 bytes", 0x5018, std::vector<uint8_t>(1035, 7), 0, 0, {}},
        {"job data 3", 0x5020, std::vector<uint8_t>(1036, 7), 0, 1, {}},
        {"job string without input", 0x5103, {}, 0, 1, {}},
        {"job time without input", 0x5106, std::vector<uint8_t>(15, 0), 0, 1, {}},
        {"print format without input", 0x5201, {1}, 0, 0, {}},
        {"print format query, 2 bytes", 0x5202, {}, 2, 0, {0, 0}},
        {"ignore start page", 0x7FFFFFFF, {}, 0, 0, {}},
        {"end watermark", 0xA7A7A7A7, {}, 0, 0, {}},
        {"do watermark", 0xA8A8A8A8, {}, 0, 0, {}},
        {"unknown", 1, {}, 0, 0, {}},
    };
    // All rows share this instance and run in table order, so a new row sees whatever the earlier
    // ones stored.
    Device d;
    ASSERT_NE(d.pdev, nullptr);
    for (const auto& c : cases) {
        // Starts as zeros, so rows that expect zeros after a refused call show that nothing else
        // was written.
        std::vector<uint8_t> out(c.outSize, 0);
        EXPECT_EQ(d.escape(c.code, c.in, &out), c.result) << c.what;
        if (!c.out.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.out.size()), c.out) << c.what;
        }
    }
}

TEST(Escapes, LogLinesNameTheCallAndTheUnsupportedCode)
{
    Device d;
    // Cleared after the instance was made, which keeps the lines of its creation out of the
    // searches below.
    ps::debug::clear();
    std::vector<uint8_t> out(10);
    SetLastError(0);
    EXPECT_EQ(d.escape(20, {}, &out), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    d.escape(0x5013, {});
    d.escape(8, u16(17));
    const std::string log = ps::debug::contents();
    EXPECT_NE(log.find("   ====Core==== GETTECHNOLOGY\r\n"), std::string::npos);
    EXPECT_NE(log.find("====Core==== Leaving DrvEscape due to Unsupported escape 0x5013\r\n"), std::string::npos);
    // Searched as one string, so the two lines must follow each other directly. The leading part
    // names the call and the second line closes it.
    EXPECT_NE(log.find("   ====Core==== QUERYESCSUPPORT\r\n====Core==== Leaving DrvEscape\r\n"), std::string::npos);
    // A short GETTECHNOLOGY buffer returns without the leaving line.
    EXPECT_EQ(log.find("GETTECHNOLOGY\r\n====Core==== Leaving DrvEscape\r\n"), std::string::npos);
}

TEST(Escapes, FirstPageOnlyWithholdsTheWatermarkOnLaterPages)
{
    Device d;
    auto& wm = d.pdev->enviro.priv.WatermarkData;
    wm.PageWMIndex = 3;
    d.pdev->enviro.priv.wFirstPageOnly = 1;
    struct Case {
        SHORT repeat;
        uint16_t page;
        bool whole;
    } cases[] = {{0, 0, false}, {0, 1, true}, {0, 2, false}, {1, 0, true}, {1, 1, true}, {1, 2, false}};
    // With the first-page setting on, repeat 0 gives the watermark on page 1 alone, while repeat 1
    // gives it on pages 0 and 1. Page 2 goes without in both.
    for (auto c : cases) {
        wm.PageWMRepeat = c.repeat;
        ASSERT_EQ(d.escape(0x500A, u32(c.page)), 1u);
        // The filler tells a withheld watermark from a full one. When withheld, the index at the
        // start reads 0 and byte 800 keeps 0xEE; when whole, the index is 3 and byte 800 holds the
        // repeat value.
        std::vector<uint8_t> out(832, 0xEE);
        ASSERT_EQ(d.escape(0x5001, {}, &out), 1u);
        EXPECT_EQ(ps::le16(out.data()), c.whole ? 3 : 0) << c.repeat << "/" << c.page;
        EXPECT_EQ(out[800], c.whole ? c.repeat : 0xEE) << c.repeat << "/" << c.page;
    }
    // The page is still 2 from the last case, where the watermark was withheld, so its return here
    // is due to this setting alone.
    d.pdev->enviro.priv.wFirstPageOnly = 0;
    std::vector<uint8_t> out(832);
    ASSERT_EQ(d.escape(0x5001, {}, &out), 1u);
    EXPECT_EQ(ps::le16(out.data()), 3);
}

TEST(Escapes, StateChangesLandInTheDeviceInstance)
{
    Device d;
    driver::PDEV& p = *d.pdev;
    // The result is 0 although the call took effect, so the change has to be read from the page
    // state.
    EXPECT_EQ(d.escape(0xA8A8A8A8, {}), 0u);
    EXPECT_TRUE(p.flPageState & driver::kWatermarkDrawing);
    EXPECT_EQ(d.escape(0x5004, {}), 1u);
    EXPECT_FALSE(p.flPageState & driver::kWatermarkDrawing);
    EXPECT_EQ(d.escape(0x5002, {}), 1u);
    EXPECT_EQ(d.escape(0xA7A7A7A7, {}), 0u);
    EXPECT_FALSE(p.flPageState & driver::kWatermarkDrawing);

    // Any non-zero input would do: 2 is stored as a flag and reads back as 1.
    EXPECT_EQ(d.escape(0x5011, u32(2)), 1u);
    std::vector<uint8_t> flag(4);
    EXPECT_EQ(d.escape(0x5010, {}, &flag), 1u);
    EXPECT_EQ(ps::le32(flag.data()), 1u);
    EXPECT_EQ(d.escape(0x5011, u32(0)), 1u);
    EXPECT_FALSE(p.flPageState & driver::kFirstLandscape);

    // 2024-06-17 (a Monday) 17:19:30.250
    std::vector<uint8_t> time;
    // SYSTEMTIME order: year, month, weekday, day, hour, minute, second, milliseconds, each 16
    // bits, together 16 bytes.
    for (uint16_t v : {2024, 6, 1, 17, 17, 19, 30, 250})
        for (uint8_t b : u16(v))
            time.push_back(b);
    EXPECT_EQ(d.escape(0x5106, time), 1u);
    // From the top bits down the value holds day 17, month 6, year 44 counted from 1980, seconds
    // halved to 15, minute 19 and hour 17. In hex the halves are 0x8B2C for the date and 0x7A71
    // for the time; weekday and milliseconds are not in it. The unary plus hands gtest a copied
    // value to refer to instead of the member.
    EXPECT_EQ(+p.enviro.priv.dwJobTime, 0x8B2C7A71u);

    std::string longText(300, 'j');
    std::vector<uint8_t> text(longText.begin(), longText.end());
    EXPECT_EQ(d.escape(0x5103, text), 1u);   // no NUL within its size: read only that far
    // The 300 characters are cut to 255 plus a NUL, and the stored size counts that NUL. By the
    // same count "ab" below gives 3, and the c after the NUL is ignored.
    EXPECT_EQ(+p.enviro.priv.wJobStringSize, 256);
    EXPECT_EQ(std::strlen(p.enviro.priv.szJobString), 255u);
    EXPECT_EQ(d.escape(0x5103, {'a', 'b', 0, 'c'}), 1u);
    EXPECT_STREQ(p.enviro.priv.szJobString, "ab");
    EXPECT_EQ(+p.enviro.priv.wJobStringSize, 3);

    EXPECT_EQ(d.escape(0x5201, u32(0)), 1u);
    std::vector<uint8_t> format(4);
    EXPECT_EQ(d.escape(0x5202, {}, &format), 1u);
    EXPECT_EQ(ps::le32(format.data()), 0u);
    // The stored value is not the one passed in: 0 is kept as 1 but reads back as 0, and 9 further
    // down is kept as 2.
    EXPECT_EQ(+p.enviro.priv.wPrnFileFormat, 1);
    EXPECT_EQ(d.escape(0x5201, u32(9)), 1u);
    EXPECT_EQ(+p.enviro.priv.wPrnFileFormat, 2);

    std::vector<uint8_t> curves(1036);
    // The cast wraps at 256, so the 1036 bytes repeat 0 to 255 and a shifted or shortened copy
    // would show up in the comparison.
    for (size_t i = 0; i < curves.size(); ++i)
        curves[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(d.escape(0x5018, curves), 1u);
    EXPECT_EQ(std::memcmp(p.JobData1, curves.data(), curves.size()), 0);

    p.enviro.priv.QROpen = 1;
    p.enviro.priv.QRNotice = 4;
    p.enviro.priv.MacAddress[0] = u'A';
    std::vector<uint8_t> trace(80);
    EXPECT_EQ(d.escape(0x5017, {}, &trace), 1u);
    // The output has the address text at offset 0, QROpen at 72 and QRNotice at 78.
    EXPECT_EQ(ps::le16(trace.data()), u'A');
    EXPECT_EQ(ps::le16(trace.data() + 72), 1);
    EXPECT_EQ(ps::le16(trace.data() + 78), 4);

    // The low 16 bits are kept: 0x10007 reads back as page 7.
    EXPECT_EQ(d.escape(0x500A, u32(0x10007)), 1u);
    std::vector<uint8_t> page(4);
    EXPECT_EQ(d.escape(0x5009, {}, &page), 1u);
    EXPECT_EQ(ps::le32(page.data()), 7u);
}

TEST(Escapes, JobReferenceMovesOnlyBetweenLiveContexts)
{
    Device owner, other;
    ASSERT_EQ(driver::DLCMF_OpenJob(owner.pdev), 1);
    std::vector<uint8_t> ref(8);
    ASSERT_EQ(owner.escape(0x500B, {}, &ref), 1u);
    // The reference is the context's address as eight little-endian bytes, which is why the driver
    // has to check it against its live contexts before using it.
    EXPECT_EQ(ps::le64(ref.data()), reinterpret_cast<uintptr_t>(owner.pdev->pDisplayList));
    std::vector<uint8_t> forged = ref;
    // One flipped bit gives an address that belongs to no open job. The refusal must also leave
    // the receiving instance without a display list.
    forged[0] ^= 0x08;
    EXPECT_EQ(other.escape(0x500D, forged), 0u);
    EXPECT_EQ(other.pdev->pDisplayList, nullptr);
    EXPECT_EQ(other.escape(0x500D, ref), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(other.pdev->pDisplayList), ps::le64(ref.data()));
    // Taking over the job moves it: the old holder's pointer is cleared, so a single instance is
    // left to close it.
    EXPECT_EQ(owner.pdev->pDisplayList, nullptr);
    driver::DLCMF_CloseJob(other.pdev, 0);
    EXPECT_EQ(owner.escape(0x500D, ref), 0u);   // closed: no longer a context
}

TEST(Escapes, DrawEscapeAnswersOnlyTheQueryForItself)
{
    SURFOBJ so{};
    uint16_t eight = 8, seventeen = 17;
    EXPECT_EQ(driver::DrawEscape(&so, 8, nullptr, nullptr, 2, &eight), 1u);
    // Code 17 is supported by Escape, but here the answer is 0. The query code 8 asked about
    // itself gets 1, and code 9 gets 0 even with the same input. No device instance is attached to
    // the surface for any of these calls.
    EXPECT_EQ(driver::DrawEscape(&so, 8, nullptr, nullptr, 2, &seventeen), 0u);
    EXPECT_EQ(driver::DrawEscape(&so, 9, nullptr, nullptr, 2, &eight), 0u);
}

}  // namespace
