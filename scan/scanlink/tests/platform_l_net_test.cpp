// Platform L's network scanners: the envelopes (one golden, the ticket's values), the paper size table,
// the reply searches, the status decision, the progress values before the first page, and the open of
// an address that does not answer or a name that does not resolve.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fs/test_root.h"
#include "iphlp/resolver.h"
#include "platform_l/scanner_l.h"
#include "platform_l/wsd_text.h"
#include "switches.h"

namespace {

namespace wsd = scanlink::wsd;

// Compares the whole envelope, so any change of a tag, an attribute's place or a line break fails.
// Lines end in CR LF except the last, which has no line end. This works because the message id is
// a constant and not made anew for each request.
TEST(PlatformLNetText, TheStatusEnvelopeLineByLine)
{
    const std::string golden =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
        "xmlns:sca=\"http://schemas.microsoft.com/windows/2006/08/wdp/scan\" "
        "xmlns:UNS1=\"http://printsuite.invalid/windows/test/testdevice/11/2005\">\r\n"
        "<soap:Header>\r\n"
        "<wsa:To>http://10.0.0.7:65004/Scanner1/WebServices</wsa:To>\r\n"
        "<wsa:Action>http://schemas.microsoft.com/windows/2006/08/wdp/scan/GetScannerElements</wsa:Action>\r\n"
        "<wsa:MessageID>urn:uuid:1a1a81e6-3a94-4983-b711-41fd5bc4a3ca</wsa:MessageID>\r\n"
        "<wsa:ReplyTo>\r\n"
        "<wsa:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:Address>\r\n"
        "</wsa:ReplyTo>\r\n"
        "<wsa:From>\r\n"
        "<wsa:Address>urn:uuid:9513292b-2408-4693-ae21-e3b9ecd905d7</wsa:Address>\r\n"
        "</wsa:From>\r\n"
        "<UNS1:ServiceIdentifier>uri:scn</UNS1:ServiceIdentifier>\r\n"
        "</soap:Header>\r\n"
        "<soap:Body>\r\n"
        "<sca:GetScannerElementsRequest>\r\n"
        "<sca:RequestedElements>\r\n"
        "<sca:Name>sca:ScannerStatus</sca:Name>\r\n"
        "</sca:RequestedElements>\r\n"
        "</sca:GetScannerElementsRequest>\r\n"
        "</soap:Body>\r\n"
        "</soap:Envelope>";
    EXPECT_EQ(wsd::getScannerElements("10.0.0.7:65004"), golden);
}

TEST(PlatformLNetText, TheOperationsCarryTheirValues)
{
    // The line has to stand alone between two line breaks, so a value with something before or
    // after it does not count. Two lines joined in the argument must be neighbours in the
    // envelope.
    auto has = [](const std::string& text, const std::string& line) { return text.find("\r\n" + line + "\r\n") != std::string::npos; };
    // Source 0 is the flatbed and asks for one image; the feeder sources ask for 0. Sources 1 and
    // 2 both give ADF, 3 gives ADFDuplex. Colours 0 and 1 share Grayscale8, 2 and 3 share RGB24.
    struct Case {
        int32_t source, color;
        const char* images;
        const char* input;
        const char* processing;
    } cases[] = {
        {0, 2, "1", "Platen", "RGB24"},   {1, 1, "0", "ADF", "Grayscale8"}, {3, 0, "0", "ADFDuplex", "Grayscale8"},
        {2, 3, "0", "ADF", "RGB24"},
    };
    for (const auto& c : cases) {
        const std::string t = wsd::createScanJob("127.0.0.9:65004", {c.source, c.color, 300, 8265, 11690});
        EXPECT_TRUE(has(t, std::string("<sca:ImagesToTransfer sca:MustHonor=\"true\">") + c.images + "</sca:ImagesToTransfer>")) << c.source;
        EXPECT_TRUE(has(t, std::string("<sca:InputSource sca:MustHonor=\"true\">") + c.input + "</sca:InputSource>")) << c.source;
        EXPECT_TRUE(has(t, std::string("<sca:ColorProcessing sca:MustHonor=\"true\">") + c.processing + "</sca:ColorProcessing>"));
        EXPECT_TRUE(has(t, "<sca:ScanRegionWidth>8265</sca:ScanRegionWidth>"));
        EXPECT_TRUE(has(t, "<sca:ScanRegionHeight>11690</sca:ScanRegionHeight>"));
        // Width occurs with more than one meaning, so it is checked together with the Height after
        // it: 8265 by 11690 is the size, 300 by 300 the resolution.
        EXPECT_TRUE(has(t, "<sca:Width>8265</sca:Width>\r\n<sca:Height>11690</sca:Height>"));
        EXPECT_TRUE(has(t, "<sca:Width>300</sca:Width>\r\n<sca:Height>300</sca:Height>"));
        EXPECT_TRUE(has(t, "<wsa:MessageID>urn:uuid:7d81e2ed-8ccf-4068-b846-e7cabcb06269</wsa:MessageID>"));
        EXPECT_TRUE(has(t, "<wsa:Address>urn:uuid:6608645d-b3d2-4821-9f64-a017a74e2491</wsa:Address>"));
    }
    // The token is passed bare and gains its urn:uuid: prefix in the envelope.
    const std::string r = wsd::retrieveImage("127.0.0.9:65004", "7", "ab-cd");
    EXPECT_TRUE(has(r, "<sca:JobId>7</sca:JobId>\r\n<sca:JobToken>urn:uuid:ab-cd</sca:JobToken>"));
    EXPECT_TRUE(has(r, "<wsa:MessageID>urn:uuid:4a534264-1ab0-49f3-869a-fa4af8f3f566</wsa:MessageID>"));
    EXPECT_TRUE(has(r, "<sca:DocumentName>Scanned image file for the WSD Scan Driver</sca:DocumentName>"));
    // What comes from the device is escaped: the envelope stays well formed.
    const std::string c = wsd::cancelJob("127.0.0.9:65004", "<7&>");
    // The ampersands of the new entities are not escaped a second time.
    EXPECT_TRUE(has(c, "<sca:JobId>&lt;7&amp;&gt;</sca:JobId>"));
    EXPECT_TRUE(has(c, "<wsa:Action>http://schemas.microsoft.com/windows/2006/08/wdp/scan/CancelJob</wsa:Action>"));
}

TEST(PlatformLNetText, ThePaperSizeTable)
{
    // Results lie near the input scaled from 1/1200 to 1/1000 inch, but known papers get fixed
    // values: 9925 would scale to 8270 and gives 8265. The match has some tolerance, as 14041
    // finds the same paper as 14035. 5000 by 5000 matches none and falls back to a size chosen by
    // hasA3. For 10200 by 16820, lrgb matters only while hasA3 is false.
    struct Case {
        int32_t x, y;
        bool hasA3, lrgb;
        int32_t w, h;
    } cases[] = {
        {9925, 14035, false, false, 8265, 11690}, {7000, 9930, false, false, 5845, 8265},   {8600, 12140, false, false, 7166, 10116},
        {10200, 13200, false, false, 8500, 11000}, {4960, 7000, false, false, 4132, 5845},  {10200, 16820, false, false, 8500, 14016},
        {10200, 16820, false, true, 8490, 13990},  {10200, 16820, true, true, 8500, 14016}, {10200, 15590, false, false, 8500, 12993},
        {14016, 19844, false, false, 11692, 16535}, {5000, 5000, true, false, 11692, 16535}, {5000, 5000, false, false, 8265, 11690},
        {9925, 14041, false, false, 8265, 11690},
    };
    for (const auto& c : cases) {
        const auto size = wsd::paperSize(c.x, c.y, c.hasA3, c.lrgb);
        EXPECT_EQ(size.width, c.w) << c.x << " " << c.y;
        EXPECT_EQ(size.height, c.h) << c.x << " " << c.y;
    }
}

TEST(PlatformLNetText, TheReplySearches)
{
    EXPECT_EQ(wsd::extractBetween("a<wscn:JobId>42</wscn:JobId>", "<wscn:JobId>", "</wscn:JobId"), "42");
    // An end that stands before the start is not taken. A missing tag, an empty element and an
    // unclosed one all return the same empty string, so a caller cannot tell them apart.
    EXPECT_EQ(wsd::extractBetween("</wscn:JobId><wscn:JobId>42", "<wscn:JobId>", "</wscn:JobId"), "");
    EXPECT_EQ(wsd::extractBetween("<wscn:JobId></wscn:JobId>", "<wscn:JobId>", "</wscn:JobId"), "");
    EXPECT_EQ(wsd::extractBetween("nothing", "<wscn:JobId>", "</wscn:JobId"), "");
    // The image runs from the first FF D8 to the last FF D9. In the first row it begins after the
    // five bytes of the boundary line and takes eight bytes, past the inner FF D9. An end mark
    // with no start before it finds nothing.
    struct Case {
        std::string body;
        bool found;
        size_t offset, length;
    } cases[] = {
        {std::string("--b\r\n\xFF\xD8\x01\xFF\xD9\x02\xFF\xD9\r\n--b--"), true, 5, 8},
        {std::string("\xFF\xD9 then \xFF\xD8"), false, 0, 0},
        {std::string("\xFF\xD8 only"), false, 0, 0},
        {std::string("\xFF\xD8\xFF\xD9", 4), true, 0, 4},
    };
    for (const auto& c : cases) {
        size_t offset = 0, length = 0;
        EXPECT_EQ(wsd::findJpeg(c.body, offset, length), c.found) << c.body;
        // When nothing is found, offset and length are not compared, so the test promises nothing
        // about them.
        if (c.found) {
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(length, c.length);
        }
    }
}

TEST(PlatformLNet, TheStatusOfAFailedJob)
{
    ps::fs::ScopedTestRoot root;
    // The reply text alone does not decide: MediaJam gives 8 with the feeder and no-images flags
    // set, and 5 with both clear. With an empty reply the flags decide, and on an L_RGB model a
    // first page already delivered gives 2 instead of 5.
    struct Case {
        const char* what;
        const char* response;
        bool feeder, noImages, notAccepting, firstPage, lrgb;
        int32_t code;
    } cases[] = {
        {"jam", "<wscn:ScannerStateReason>MediaJam</wscn:ScannerStateReason>", true, true, false, true, false, 8},
        {"jam on the flatbed is not looked at", "<wscn:ScannerStateReason>MediaJam</wscn:ScannerStateReason>", false, false, false, true, false, 5},
        {"cover open", "<wscn:ScannerStateReason>CoverOpen</wscn:ScannerStateReason>", true, true, false, true, false, 9},
        {"no images", "<wscn:ScannerStateReason>None</wscn:ScannerStateReason>", true, true, false, true, false, 7},
        {"not accepting jobs", "", false, false, true, true, false, 6},
        {"an empty tray on an L_RGB model", "InputTrayEmpty", true, false, false, true, true, 7},
        {"pages delivered on an L_RGB model", "", true, false, false, false, true, 2},
        {"anything else", "", true, false, false, false, false, 5},
    };
    for (const auto& c : cases) {
        CTScanner_L scanner;
        scanner.m_strResponse = c.response;
        scanner.m_bAdf = c.feeder;
        scanner.m_bNoImages = c.noImages;
        scanner.m_bNotAccepting = c.notAccepting;
        scanner.m_bFirstPage = c.firstPage;
        g_bIsPlatformL_RGB = c.lrgb;
        EXPECT_EQ(scanner.GetStatus(), c.code) << c.what;
        // The model flag is global, so it is cleared right after the call; left true, it would
        // reach later tests.
        g_bIsPlatformL_RGB = false;
        // The L_RGB row also gives 7 but never had the flag set, so it is left out.
        if (c.code == 7 && c.noImages) {
            EXPECT_EQ(scanner.m_bNoImages, 0) << "the flag is answered once";
        }
    }
}

TEST(PlatformLNet, ProgressBeforeTheFirstPageAndOpensThatFail)
{
    ps::fs::ScopedTestRoot root;
    CTScanner_L scanner;
    scanner.m_bUSB = 0;
    // 9925 * 300 / 1200 is 2481.25 and 14035 * 300 / 1200 is 3508.75; both fractions are dropped.
    scanner.SetScanParameter(300, 300, 2, 0, 0, 9925, 14035, 0, 0);  // 2481 × 3508
    int32_t lines = 0, total = 0, done = -1, size = 0;
    // Each query moves the line count on by itself, to 35, 70 and 105, though no page data has
    // come in.
    for (int call = 1; call <= 3; ++call) {
        EXPECT_EQ(scanner.GetCurScanLineNum(&lines, &total), 0);
        EXPECT_EQ(lines, 35 * call);
        EXPECT_EQ(total, 254);
    }
    // The size follows from the parameters alone: 26,110,044 bytes at three per pixel. done starts
    // at -1 so that even a written 0 would show.
    EXPECT_EQ(scanner.GetCurTransferSize(&done, &size), 0);
    EXPECT_EQ(size, 3508 * 2481 * 3);
    EXPECT_EQ(done, -1) << "no data yet: nothing is written";

    // A name the resolver does not know, and an address where nothing answers.
    ps::net::setResolver([](const std::string&) { return std::optional<std::string>(); });
    // The resolver set above finds no name at all, so the result does not depend on a real lookup.
    CTScanner_L unknown;
    EXPECT_EQ(unknown.Open("scanner.invalid"), ScanLink_STATUS_IO_ERROR);
    // The replacement stays in force until it is taken back, so this comes before the next open.
    ps::net::setResolver(nullptr);
    EXPECT_EQ(unknown.m_strIP, "");
    CTScanner_L silent;
    EXPECT_EQ(silent.Open("127.0.0.43"), ScanLink_STATUS_IO_ERROR);
    // The failed open leaves no URL behind.
    EXPECT_EQ(silent.m_strURL, "");
}

}  // namespace
