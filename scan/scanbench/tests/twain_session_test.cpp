// The TWAIN session against the stand-in manager and the test data source, in process.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "twain_fixture.h"
#include "twain_session.h"
#include "ui/common_dialogs.h"

namespace scanbench {
namespace {

using testing::TwainRoot;

// Records the messages the manager hands to the registered callback.
std::vector<TW_UINT16> g_messages;
// The messages go into a global because the callback is a plain function without a pointer to the
// test. A test that looks at them has to clear the list before it registers.
TW_UINT16 recordMessage(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF)
{
    g_messages.push_back(msg);
    return TWRC_SUCCESS;
}

TEST(TwainSession, IdentityIsTheApplications)
{
    TwainRoot root;
    CTwain twain;
    ASSERT_TRUE(twain.InitTwain(root.parent()));
    const TW_IDENTITY& app = twain.AppIdentity();
    EXPECT_STREQ(app.ProductName, "Twain APP");
    EXPECT_STREQ(app.Manufacturer, "QELTA");
    EXPECT_STREQ(app.Version.Info, "3.5");
    // Copies: the packed record's fields are not aligned for a reference.
    const TW_UINT16 major = app.ProtocolMajor, minor = app.ProtocolMinor;
    const TW_UINT32 groups = app.SupportedGroups;
    EXPECT_EQ(major, 2);
    EXPECT_EQ(minor, 2);
    // 3 is DG_CONTROL (1) together with DG_IMAGE (2).
    EXPECT_EQ(groups, 3u);
    EXPECT_TRUE(twain.IsDSMOpen());
}

TEST(TwainSession, WithoutTheManagerEveryRequestFails)
{
    TwainRoot root;
    // Has to come after the root has installed the manager and before InitTwain looks for it.
    std::filesystem::remove(*ps::fs::toHostPath(u"C:\\Prog\\TWAINDSM.dll.so"));
    CTwain twain;
    EXPECT_FALSE(twain.InitTwain(root.parent()));
    EXPECT_FALSE(twain.SelectSource("TwainSim Scanner"));
    // A direct request must also fail cleanly with null identities, leaving TWRC_FAILURE as the
    // last code.
    EXPECT_FALSE(twain.CallDSMEntry(nullptr, nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, nullptr));
    EXPECT_EQ(twain.LastReturnCode(), TWRC_FAILURE);
}

TEST(TwainSession, NotAWindowIsRefused)
{
    TwainRoot root;
    CTwain twain;
    EXPECT_FALSE(twain.InitTwain(reinterpret_cast<HWND>(0x1234)));
}

TEST(TwainSession, SelectsByProductName)
{
    // The whole name has to match, so the prefix "TwainSim" selects nothing. An empty name selects
    // nothing either, unlike null, which brings up the chooser. The 32-character name is the
    // longest a TW_STR32 is meant to hold.
    struct Case {
        const char* product;   // the script's product, or null for the default
        const char* wanted;
        bool selected;
    } cases[] = {
        {nullptr, "TwainSim Scanner", true},
        {nullptr, "twainsim scanner", false},   // case-sensitive
        {nullptr, "", false},
        {nullptr, "TwainSim", false},
        {"VEXO Model 1", "VEXO Model 1", true},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", true},   // 32 characters
    };
    for (const auto& c : cases) {
        // A new root for each case starts with an empty script, so a product name set by one case
        // does not reach the next.
        TwainRoot root;
        if (c.product) root.writeScript(std::string("product ") + c.product + "\n");
        CTwain twain;
        ASSERT_TRUE(twain.InitTwain(root.parent()));
        EXPECT_EQ(twain.SelectSource(c.wanted), c.selected ? TRUE : FALSE) << c.wanted;
        // After a failed selection the source identity must still be empty, not hold the last
        // source looked at.
        if (c.selected) EXPECT_STREQ(twain.SourceIdentity().ProductName, c.wanted);
        else EXPECT_EQ(twain.SourceIdentity().ProductName[0], '\0');
    }
}

TEST(TwainSession, UserSelectTakesTheQueuedAnswer)
{
    TwainRoot root;
    CTwain twain;
    ASSERT_TRUE(twain.InitTwain(root.parent()));
    // The answer is queued beforehand because SelectSource does not return until the chooser has
    // been answered.
    ps::ui::common_dialog::queueCancel();
    EXPECT_TRUE(twain.SelectSource(nullptr));   // the default was taken before the chooser cancelled
    ps::ui::common_dialog::queuePath(u"TwainSim Scanner");
    EXPECT_TRUE(twain.SelectSource(nullptr));
    EXPECT_STREQ(twain.SourceIdentity().ProductName, "TwainSim Scanner");
}

TEST(TwainSession, CheckStatusSetsTheSourcesCountAsUnsigned)
{
    TwainRoot root;
    root.writeScript("checkstatus\n");
    CTwain twain;
    ASSERT_TRUE(twain.InitTwain(root.parent()));
    ASSERT_TRUE(twain.SelectSource("TwainSim Scanner"));
    ASSERT_TRUE(twain.OpenSource(nullptr));
    EXPECT_TRUE(twain.SetImageCount(1));
    // -1 in TWAIN means as many pages as the source has.
    EXPECT_EQ(twain.ImageCount(), -1);   // the source kept its own count
    std::string log = root.log();
    // The first attempt sends 1 as a signed 16-bit value (type 1) through MSG_SET (0x0006), and
    // the source answers 2, TWRC_CHECKSTATUS.
    EXPECT_NE(log.find("cap 0x0001 1 type=1\ntriplet 1 0x0001 0x0006 2"), std::string::npos) << log;
    // The source's -1 is then sent back as unsigned (type 4), where the same 16 bits read 65535,
    // and this time the answer is 0, success.
    EXPECT_NE(log.find("cap 0x0001 65535 type=4\ntriplet 1 0x0001 0x0006 0"), std::string::npos) << log;
}

TEST(TwainSession, RefusedCallbackIsReported)
{
    TwainRoot root;
    root.writeScript("refuse-callback\n");
    CTwain twain;
    ASSERT_TRUE(twain.InitTwain(root.parent()));
    EXPECT_FALSE(twain.RegisterCallback(recordMessage, nullptr));   // the source is not open yet
    ASSERT_TRUE(twain.SelectSource("TwainSim Scanner"));
    ASSERT_TRUE(twain.OpenSource(nullptr));
    // The source is open now, so only the script's refusal can make this fail.
    EXPECT_FALSE(twain.RegisterCallback(recordMessage, nullptr));
}

// A session that counts the pages it would transfer natively, by memory transfer of whole pages.
class CountingTwain : public CTwain {
public:
    // Fetches one page in strips until the source stops answering TWRC_SUCCESS. The width is
    // recorded before the transfer, so widths counts pages started, not pages completed.
    BOOL TransferNative(const TW_IMAGEINFO& info) override
    {
        widths.push_back(info.ImageWidth);
        TW_SETUPMEMXFER setup{};
        // The source names its buffer size here; the script's maxbuf line makes it 256 in the
        // batch test.
        CallDSMEntry(&m_AppId, &m_Source, DG_CONTROL, DAT_SETUPMEMXFER, MSG_GET, &setup);
        std::vector<uint8_t> buffer(setup.MaxBufSize);
        do {
            // The record is set up anew for each strip, since the source writes its results into
            // it.
            TW_IMAGEMEMXFER xfer{};
            xfer.Memory = {TWMF_APPOWNS | TWMF_POINTER, setup.MaxBufSize, buffer.data()};
            CallDSMEntry(&m_AppId, &m_Source, DG_IMAGE, DAT_IMAGEMEMXFER, MSG_GET, &xfer);
        } while (m_returnCode == TWRC_SUCCESS);
        // TWRC_XFERDONE marks the last strip of a page. Any other code drops the pending pages,
        // while a finished page must be closed with EndXfer before the next can start.
        if (m_returnCode != TWRC_XFERDONE) {
            ResetXfers();
            return FALSE;
        }
        return EndXfer();
    }
    std::vector<int> widths;
};

// Writes a binary PGM: a short text header, then one grey byte of 0x80 per pixel. Binary mode
// keeps the pixel bytes from being translated.
std::string writePage(const std::filesystem::path& path, int width, int height)
{
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width << " " << height << "\n255\n" << std::string(static_cast<size_t>(width) * height, '\x80');
    return path.string();
}

TEST(TwainSession, BatchesArriveThroughTheCallbackOnTheRegisteringThread)
{
    TwainRoot root;
    std::string a = writePage(root.host() / "a.pgm", 30, 20), b = writePage(root.host() / "b.pgm", 40, 20);
    // Two batches: "end" closes the first after pages a and b, the second holds a alone, and
    // "close" makes the source ask to be closed.
    root.writeScript("maxbuf 256\npage " + a + " 200\npage " + b + " 200\nend\npage " + a + " 100\nclose\n");
    CountingTwain twain;
    ASSERT_TRUE(twain.InitTwain(root.parent()));
    ASSERT_TRUE(twain.SelectSource("TwainSim Scanner"));
    ASSERT_TRUE(twain.OpenSource(nullptr));
    g_messages.clear();
    // Registered after the source is open and before Acquire, so that the first ready message
    // already has a receiver.
    ASSERT_TRUE(twain.RegisterCallback(recordMessage, nullptr));
    ASSERT_TRUE(twain.Acquire(1, TRUE));
    EXPECT_TRUE(g_messages.empty());   // nothing is delivered inside a request
    TwainRoot::pump();
    ASSERT_EQ(g_messages, (std::vector<TW_UINT16>{MSG_XFERREADY}));
    // One call takes the whole batch, both pages, though only one ready message came.
    twain.TransferImages();
    EXPECT_EQ(twain.widths, (std::vector<int>{30, 40}));
    // The second batch announces itself with its own message, which again waits for the pump.
    TwainRoot::pump();
    ASSERT_EQ(g_messages, (std::vector<TW_UINT16>{MSG_XFERREADY, MSG_XFERREADY}));
    twain.TransferImages();
    TwainRoot::pump();
    EXPECT_EQ(g_messages.back(), MSG_CLOSEDSREQ);
    EXPECT_EQ(twain.widths.size(), 3u);
    // The close request is only a message; the source stays open until the application closes it.
    EXPECT_TRUE(twain.CloseSource());
    EXPECT_FALSE(twain.IsSourceOpen());
    // 256-byte buffers: 8 rows of 32 bytes, then 6 rows of 32 (a 30-pixel row padded to 32 bytes).
    std::string log = root.log();
    // The fields are buffer size, rows, bytes per row and return code. Page a has 20 rows and 256
    // / 32 = 8 fit a buffer, so the strips hold 8, 8 and 4 rows, and the final 6 is TWRC_XFERDONE.
    EXPECT_NE(log.find("memxfer 256 8 32 0\nmemxfer 256 8 32 0\nmemxfer 256 4 32 6"), std::string::npos) << log;
}

}  // namespace
}  // namespace scanbench
