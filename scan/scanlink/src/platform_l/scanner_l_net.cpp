// Platform L's network scanners: WS-Scan SOAP requests posted over HTTP (WinINet), the job loop over
// the requests, the JPEG picture of each page cut to the window, and the network progress values.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "debug_print.h"
#include "image_routines.h"
#include "iphlp/resolver.h"
#include "platform_l/scanner_l.h"
#include "platform_l/wsd_text.h"
#include "switches.h"
#include "wininet/wininet.h"

using namespace scanlink::reply_l;
namespace wsd = scanlink::wsd;

namespace {

constexpr DWORD kHttpTimeoutMs = 30'000;
constexpr DWORD kReadPiece = 10'240;
// Counts zero-byte reads in a row: WsdPost sets its counter back to 0 whenever data arrive.
constexpr int kEmptyReadLimit = 200;
constexpr size_t kMaxIdentifier = 1024;  // a longer JobId or JobToken is a damaged answer
// The body is collected whole in memory, so this cap of 256 MiB bounds what one answer can take.
constexpr size_t kMaxResponse = 256u << 20;

// The %d receives the byte count of the SOAP body. Connection:Close fits WsdPost, which opens a
// new session for each exchange.
constexpr char kHeaders[] =
    "Cache-Control:no-cache\r\nConnection:Close\r\nPragma:no-cache\r\nContent-Type:application/soap+xml\r\nUser-Agent:WSDAPI\r\n"
    "Content-Length:%d";

// Both fault names are searched for as plain substrings of the response, so a namespace prefix in
// front of them does not matter.
constexpr char kNoImages[] = "ClientErrorNoImagesAvailable";
constexpr char kNotAccepting[] = "ServerErrorNotAcceptingJobs";

bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// The handles of one exchange, closed whatever way it ends.
struct InternetHandles {
    HINTERNET internet = nullptr, connection = nullptr, request = nullptr;
    ~InternetHandles()
    {
        // Closed from the inside out: the request belongs to the connection, and the connection to
        // the session. A handle that was not opened is still null and is skipped.
        if (request) InternetCloseHandle(request);
        if (connection) InternetCloseHandle(connection);
        if (internet) InternetCloseHandle(internet);
    }
};

}  // namespace

// Turns a host name or address into m_strIP and m_strURL, then tests the scanner with a real
// GetScannerElements exchange. Returns 0 only if that exchange succeeds; if it fails, both strings
// are emptied again.
int32_t CTScanner_L::testNetOpen(const char* name)
{
    const std::string text = name;
    // One letter anywhere makes the text a host name to be resolved; text of digits and dots alone
    // is used as it stands.
    const bool hostName = std::any_of(text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    if (hostName) {
        WSADATA data;
        if (int error = WSAStartup(0x0202, &data); error != 0) {
            DebugPrintA("TScanner_L:WSAStartup failed with error: %d\n", error);
            return ScanLink_STATUS_IO_ERROR;
        }
        const auto address = ps::net::resolveIpv4(text);
        if (!address) {
            DebugPrintA("TScanner_L:testNetOpen:hostent get NULL");
            return ScanLink_STATUS_IO_ERROR;
        }
        m_strIP = *address;
    } else {
        m_strIP = text;
    }
    DebugPrintA("m_strIP = %s", m_strIP.c_str());
    // From here on m_strIP includes the port. Both strings must be complete before
    // GetScannerElements, which writes m_strIP into the request and posts to m_strURL.
    m_strIP += ":" + std::to_string(wsd::kPort);
    m_strURL = "http://" + m_strIP + wsd::kServicePath;
    if (GetScannerElements() == ScanStatus_OK) return 0;
    m_strIP.clear();
    m_strURL.clear();
    return ScanLink_STATUS_IO_ERROR;
}

// Makes one complete POST exchange and leaves the answer in m_strResponse, where the callers look
// for fault texts even when the result is not OK. A failed setup, a status other than 200 or an
// empty body gives Interrupt; a failed send or read, or an oversized body, gives Http; a refusal
// of jobs gives MFPBusy.
int32_t CTScanner_L::WsdPost(const std::string& body)
{
    // Emptied before anything can fail, so that no caller finds the previous answer after a failed
    // exchange. The body passed in must therefore not refer to m_strResponse.
    m_strResponse.clear();
    char host[256] = {}, path[2048] = {};
    URL_COMPONENTSA url{};
    url.dwStructSize = sizeof url;
    // Given a buffer and its size, InternetCrackUrlA copies the component there and terminates it;
    // a host or path that does not fit makes the call fail.
    url.lpszHostName = host;
    url.dwHostNameLength = sizeof host;
    url.lpszUrlPath = path;
    url.dwUrlPathLength = sizeof path;
    if (!InternetCrackUrlA(m_strURL.c_str(), 0, ICU_DECODE, &url)) {
        DebugPrintA(" ======= InternetCrackUrl Fail ======");
        return ScanStatus_Error_Interrupt;
    }
    InternetHandles h;
    h.internet = InternetOpenA("create_scan_job", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!h.internet) {
        DebugPrintA("===== InternetOpen Fail ======");
        return ScanStatus_Error_Interrupt;
    }
    h.connection = InternetConnectA(h.internet, host, url.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!h.connection) {
        DebugPrintA("====== InternetConnect Fail =======");
        return ScanStatus_Error_Interrupt;
    }
    LPCSTR accept[] = {"*/*", nullptr};
    h.request = HttpOpenRequestA(h.connection, "POST", path, "HTTP/1.1", nullptr, accept, 0, 0);
    if (!h.request) {
        DebugPrintA("====== Internet Open Request Fail =======");
        return ScanStatus_Error_Interrupt;
    }
    // sizeof already counts the terminator and the two characters of %d, so the 16 extra bytes
    // hold any int.
    char headers[sizeof kHeaders + 16];
    std::snprintf(headers, sizeof headers, kHeaders, static_cast<int>(body.size()));
    if (!HttpAddRequestHeadersA(h.request, headers, static_cast<DWORD>(std::strlen(headers)), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) {
        DebugPrintA("====== Internet add Request header Fail =======");
        return ScanStatus_Error_Interrupt;
    }
    DWORD timeout = kHttpTimeoutMs;
    InternetSetOptionA(h.request, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionA(h.request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    if (!HttpSendRequestA(h.request, nullptr, 0, const_cast<char*>(body.data()), static_cast<DWORD>(body.size()))) {
        DebugPrintA("====== Internet Send Request return false");
        return ScanStatus_Error_Http;
    }
    // If the query fails, status stays 0 and the result below cannot become OK. A status other
    // than 200 does not end the exchange here, because the body of a SOAP fault is what the
    // callers examine.
    DWORD status = 0, size = sizeof status;
    if (!HttpQueryInfoA(h.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
        DebugPrintA("====== Internet Query Status Code Error =======");
    if (status != 200) DebugPrintA("====== HTTP StatusCode is not 200 ======");
    // 0 also stands for a missing length. With 5000 bytes announced and received, the first empty
    // read ends the loop; with no length announced, the same 5000 bytes are accepted after 200
    // empty reads in a row.
    DWORD contentLength = 0;
    size = sizeof contentLength;
    if (!HttpQueryInfoA(h.request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &contentLength, &size, nullptr)) {
        DebugPrintA(" ====== Internet Query Content length Error =======");
        contentLength = 0;
    }
    std::vector<char> piece(kReadPiece);
    for (int empty = 0; empty < kEmptyReadLimit;) {
        DWORD got = 0;
        if (!InternetReadFile(h.request, piece.data(), kReadPiece, &got)) {
            DebugPrintA("Internet Read Error.");
            return ScanStatus_Error_Http;
        }
        if (got == 0) {
            if (m_strResponse.size() == contentLength) break;
            ++empty;
            continue;
        }
        empty = 0;
        // Tested before the append, so m_strResponse never grows past the cap.
        if (m_strResponse.size() + got > kMaxResponse) {
            DebugPrintA("WsdPost: a response above %u bytes", static_cast<unsigned>(kMaxResponse));
            return ScanStatus_Error_Http;
        }
        m_strResponse.append(piece.data(), got);
    }
    int32_t result = status == 200 && !m_strResponse.empty() ? ScanStatus_OK : ScanStatus_Error_Interrupt;
    // Looked for whatever the HTTP status was, and it overrides the result chosen above.
    if (contains(m_strResponse, "wscn:ServerErrorNotAcceptingJobs")) {
        DebugPrintA("wscn:ServerErrorNotAcceptingJobs");
        result = ScanStatus_Error_MFPBusy;
    }
    return result;
}

// Asks the scanner for a job with the current source, colour, resolution and paper size. Like the
// other three request methods, it sets m_nNetState before posting: after OK the loop in NetScan_L
// simply goes on in that state, while a failure has to set another one.
int32_t CTScanner_L::CreateScanJob()
{
    m_nNetState = 1;
    wsd::ScanTicket ticket;
    ticket.source = m_nSource;
    ticket.colorMode = m_nColor;
    ticket.resolution = m_nResX;
    DebugPrintA("resX = %d, resY = %d", m_nResX, m_nResX);
    const wsd::PaperSize paper = wsd::paperSize(m_nEndX, m_nEndY, m_bHasA3 != 0, g_bIsPlatformL_RGB);
    // A horizontal job asks for the paper with its sides exchanged; FitData_Net2 turns the picture
    // back.
    ticket.width = m_bHorizontal ? paper.height : paper.width;
    ticket.height = m_bHorizontal ? paper.width : paper.height;
    DebugPrintA("inchWidthX = %d, inchHeightY = %d", ticket.width, ticket.height);
    return WsdPost(wsd::createScanJob(m_strIP, ticket));
}

// Needs the JobId and JobToken that state 1 of NetScan_L took from the creation answer. Each
// successful call brings an answer that state 2 searches for one JPEG picture.
int32_t CTScanner_L::RetrieveImage()
{
    m_nNetState = 2;
    return WsdPost(wsd::retrieveImage(m_strIP, m_strJobId, m_strJobToken));
}

// Serves testNetOpen as a connection test and NetScan_L as a status query. It leaves state 4
// behind even outside a job, which is why NetScan_L starts by setting the state to 0.
int32_t CTScanner_L::GetScannerElements()
{
    m_nNetState = 4;
    return WsdPost(wsd::getScannerElements(m_strIP));
}

// State 3 makes NetScan_L return after a successful cancel; on a failure the caller moves on to
// state 5.
int32_t CTScanner_L::CancelJob()
{
    m_nNetState = 3;
    return WsdPost(wsd::cancelJob(m_strIP, m_strJobId));
}

// Turns the last GetScannerElements answer, together with the flags noted earlier, into a reply
// code. Jam and open cover come first, so they win over a flag, and they count only for a feeder
// job.
int32_t CTScanner_L::GetStatus()
{
    const bool feeder = m_bAdf != 0;
    if (feeder && contains(m_strResponse, "<wscn:ScannerStateReason>MediaJam</wscn:ScannerStateReason>")) {
        DebugPrintA("GetStatus:Jam");
        return ScanStatus_Error_Jam;
    }
    if (feeder && contains(m_strResponse, "<wscn:ScannerStateReason>CoverOpen</wscn:ScannerStateReason>")) {
        DebugPrintA("GetStatus:CoverOpen");
        return ScanStatus_Error_FeedCoverOpen;
    }
    // The fault text itself is gone by now, overwritten by the status answer, so the flag carries
    // it here. It is reset once used.
    if (m_bNoImages) {
        DebugPrintA("Get:ClientErrorNoImagesAvailable");
        m_bNoImages = 0;
        return ScanStatus_Error_FeedNoDoc;
    }
    if (m_bNotAccepting) {
        DebugPrintA("Get:ServerErrorNotAcceptingJobs");
        m_bNotAccepting = 0;
        return ScanStatus_Error_MFPBusy;
    }
    if (g_bIsPlatformL_RGB && feeder && m_bFirstPage && contains(m_strResponse, "InputTrayEmpty")) {
        DebugPrintA("InputTrayEmpty");
        return ScanStatus_Error_FeedNoDoc;
    }
    // On this variant, once a page has been delivered, a status without a jam, an open cover or a
    // flag counts as the regular end of the feeder job.
    if (g_bIsPlatformL_RGB && feeder && !m_bFirstPage) return ScanStatus_OK;
    return ScanStatus_Error_Interrupt;
}

bool CTScanner_L::DecodeJpeg_Net(const uint8_t* data, size_t length, scanlink::JpegPage& page)
{
    // The working file goes into the process's own folder, which is removed with it.
    const std::u16string work = m_temp.path() + u"scandata.jpeg.TMP";
    DebugPrintA("%s", scanlink::utf8(work).c_str());
    DebugPrintA("uncompress jpeg data BEGIN");
    if (!scanlink::decodeJpegPage(data, length, work, page)) {
        DebugPrintA("uncompress jpeg, JPEG code has signaled an error");
        return false;
    }
    DebugPrintA("uncompress jpeg data END");
    DebugPrintA("nWidth = %d, nHeight = %d, nDepth = %d", page.width, page.height, page.components);
    return true;
}

// Cuts one decoded page to the window of m_nWidth by m_nHeight, adjusts it and puts it into the
// pool. The caller must first set m_nReportWidth and m_nReportHeight to the picture's size and
// match its components to m_nBytesPerPixel. The pixels in data may be turned in place. A buffer
// too short for the picture, or an empty window, puts nothing.
void CTScanner_L::FitData_Net2(uint8_t* data, uint64_t length)
{
    DebugPrintA("FitData_Net2(): m_nHeight = %d, m_nWidth = %d, m_nReportHeight = %d, m_nReportWidth = %d, nDataLen = %d", m_nHeight,
                m_nWidth, m_nReportHeight, m_nReportWidth, static_cast<int>(length));
    const int64_t bpp = m_nBytesPerPixel;
    int64_t w = m_nReportWidth, h = m_nReportHeight;
    // A page of 1000 by 500 pixels at 3 bytes needs 1,500,000 bytes. Negative sizes count as 0, as
    // they would otherwise become huge unsigned factors.
    if (uint64_t(std::max<int64_t>(w, 0)) * uint64_t(std::max<int64_t>(h, 0)) * uint64_t(bpp) > length) return;
    if (m_bHorizontal) {
        if (m_nSource == 0) RotateRight90(m_nReportWidth, m_nReportHeight, data, m_nBytesPerPixel);
        else RotateLeft90(m_nReportWidth, m_nReportHeight, data, m_nBytesPerPixel);
        // After a quarter turn a line is as long as the picture was high. The m_nReport fields
        // keep the sizes from before the turn, so the code below must use w and h.
        std::swap(w, h);
    }
    const int64_t outLine = int64_t(m_nWidth) * bpp;
    if (outLine <= 0 || m_nHeight <= 0 || w <= 0) return;
    // Starts all white, so whatever the picture does not cover stays white at the right and the
    // bottom.
    std::vector<uint8_t> out(size_t(m_nHeight) * size_t(outLine), 0xFF);
    // A feeder page is cut from the left edge of the picture. The field itself is changed, so this
    // also holds for the pages that follow.
    if (m_nSource != 0 && m_nStartX > 0) m_nStartX = 0;
    // Converts 1/1200 inch to pixels: a start of 600 at 300 dpi gives 150.
    const int64_t left = std::max<int64_t>(int64_t(m_nStartX) * m_nResX / 1200, 0);
    const int64_t top = int64_t(m_nStartY) * m_nResX / 1200;
    // A window left of which the picture ends copies nothing.
    const int64_t copy = std::clamp<int64_t>(w >= left + m_nWidth ? outLine : (w - left) * bpp, 0, outLine);
    int32_t copied = 0;
    for (int64_t y = 0; y < h; ++y) {
        if (y < top) continue;
        // The test of copied keeps memcpy inside out, which holds exactly m_nHeight lines.
        if (y > top + m_nHeight || copied == m_nHeight) break;
        std::memcpy(out.data() + size_t(copied) * size_t(outLine), data + (y * w + left) * bpp, size_t(copy));
        ++copied;
    }
    DebugPrintA("Adjust_InLLD()");
    ST_IMG img{m_nHeight, static_cast<int32_t>(outLine), m_nWidth, bpp == 3 ? 24 : 8, 0, m_nResX};
    uint64_t size = out.size();
    if (int32_t r = Adjust_InLLD(m_adjust, m_nColor, &img, out.data(), m_adjustParam); r != 0)
        DebugPrintA("FitData_Net2: Adjust_InLLD %d", r);
    else if (m_nColor == 0)
        size = uint64_t(m_nHeight) * uint64_t(std::max(img.iLineBytes, 0));
    uint32_t put = 0;
    m_pool.Put(out.data(), static_cast<uint32_t>(size), &put);
    m_nDataSize += size;
    m_nNetDataSize = m_nDataSize;
}

// Runs one network job as a loop over m_nNetState. The regular path is 0, 1, 2, with 2 repeated
// for every further feeder page. Failures go to 4 to ask for the reason, or directly to 5, which
// hands code to ReplyToStatus_L. A finished flatbed page, an emptied feeder and an accepted cancel
// return without passing through 5.
void CTScanner_L::NetScan_L()
{
    // Setup. A stop asked before this point is kept: it ends the job before the scanner has one.
    m_nNetState = 0;
    int32_t code = ScanStatus_Error_Interrupt;
    m_bAdf = m_nSource != 0 ? 1 : 0;
    m_bFirstPage = 1;
    m_bNoImages = 0;
    m_bNotAccepting = 0;
    m_PageNum = 0;
    m_ReadPages = 0;
    bool started = false;  // CreateScanJob has gone out
    const bool feeder = m_nSource != 0;
    // On success GetScannerElements has already set state 4, so the next turn evaluates its answer
    // with GetStatus. If the query fails too, its own code ends the job.
    auto askStatus = [&] {
        DebugPrintA("Get Scanner Status...");
        const int32_t r = GetScannerElements();
        if (r != ScanStatus_OK) {
            code = r;
            m_nNetState = 5;
        }
    };
    auto endPage = [&] {
        m_pool.EndData();
        m_nDataSize = 0;
        m_nNetDataSize = 0;
    };
    for (;;) {
        // Looked at once per turn, so an exchange already running finishes first. In state 5 the
        // job is over and there is nothing left to cancel.
        if (m_bStop && m_nNetState != 5) {
            if (!started) {
                DebugPrintA("NetScan_L: stopped before the job started");
                code = ScanStatus_Error_MFPCancle;
                m_nNetState = 5;
            } else if (const int32_t r = CancelJob(); r != ScanStatus_OK) {
                // A refused cancel whose fault detail is None is reported as OK; either way the
                // job ends through state 5.
                code = contains(m_strResponse, "<SOAP-ENV:Detail>None</SOAP-ENV:Detail>") ? int32_t(ScanStatus_OK) : r;
                m_nNetState = 5;
            }
            m_bStop = 0;
        }
        switch (m_nNetState.load()) {
        case 0: {
            // Emptied before the start of the job is announced, so the receiver does not meet data
            // of an earlier job.
            m_pool.Clear();
            notify(eScnrNotify_startjob);
            DebugPrintA("CreateScanJob Net Scan...");
            // Set before the post: even if the answer is lost, the scanner may have created the
            // job, and a later stop must then go through CancelJob.
            started = true;
            const int32_t r = CreateScanJob();
            if (r == ScanStatus_OK) break;
            if (contains(m_strResponse, kNotAccepting)) {
                // Must be noted before askStatus, whose exchange replaces m_strResponse.
                m_bNotAccepting = 1;
                askStatus();
            } else if (r == ScanStatus_Error_Http) {
                code = r;
                m_nNetState = 5;
            } else {
                askStatus();
            }
            break;
        }
        case 1: {
            // Both values must be taken out before RetrieveImage, which needs them and overwrites
            // the answer they come from.
            m_strJobId = wsd::extractBetween(m_strResponse, "<wscn:JobId>", "</wscn:JobId");
            m_strJobToken = wsd::extractBetween(m_strResponse, "<wscn:JobToken>urn:uuid:", "</wscn:JobToken>");
            if (m_strJobId.empty() || m_strJobToken.empty() || m_strJobId.size() > kMaxIdentifier ||
                m_strJobToken.size() > kMaxIdentifier) {
                DebugPrintA("NetScan_L: no usable JobId or JobToken");
                code = ScanStatus_Error_Interrupt;
                m_nNetState = 5;
                break;
            }
            m_nDataSize = 0;
            DebugPrintA("GetImageData Request...");
            const int32_t r = RetrieveImage();
            if (r == ScanStatus_OK) break;
            // No image before the first page means that the feeder was empty from the start;
            // GetStatus turns the flag into FeedNoDoc.
            if (feeder && m_bFirstPage && contains(m_strResponse, kNoImages)) {
                m_bNoImages = 1;
                askStatus();
            } else if (r == ScanStatus_Error_Http) {
                code = r;
                m_nNetState = 5;
            } else {
                askStatus();
            }
            break;
        }
        case 2: {
            size_t offset = 0, length = 0;
            if (!wsd::findJpeg(m_strResponse, offset, length)) {
                DebugPrintA(" ======== can not find JPG Flag string =========");
                askStatus();
                break;
            }
            scanlink::JpegPage picture;
            if (!DecodeJpeg_Net(reinterpret_cast<const uint8_t*>(m_strResponse.data()) + offset, length, picture)) {
                code = ScanStatus_Error_Interrupt;
                m_nNetState = 5;
                break;
            }
            // Must come before FitData_Net2, as the length passed to it is counted with
            // m_nBytesPerPixel and not with the picture's own components.
            if (!scanlink::matchComponents(picture, m_nBytesPerPixel)) {
                code = ScanStatus_Error_Interrupt;
                m_nNetState = 5;
                break;
            }
            m_nReportWidth = picture.width;
            m_nReportHeight = picture.height;
            StartPage_L(false);
            const size_t pixels = size_t(picture.width) * size_t(picture.height);
            FitData_Net2(picture.pixels.get(), uint64_t(pixels) * uint64_t(m_nBytesPerPixel));
            // The flatbed gives a single page, so no further image is requested.
            if (!feeder) {
                m_strResponse.clear();
                endPage();
                notify(eScnrNotify_endjob);
                return;
            }
            // Cleared before the next request, since GetStatus judges a failure after a delivered
            // page differently.
            m_bFirstPage = 0;
            endPage();
            // On OK the state is 2 again and the next turn decodes the new page.
            const int32_t r = RetrieveImage();
            if (r == ScanStatus_OK) break;
            // After at least one page this fault is the regular end of the feeder job: it is
            // announced without an error code, unlike the same fault in state 1.
            if (contains(m_strResponse, kNoImages)) {
                m_strResponse.clear();
                notify(eScnrNotify_endjob);
                return;
            }
            askStatus();
            break;
        }
        case 3:
            m_strResponse.clear();
            return;
        case 4:
            code = GetStatus();
            m_nNetState = 5;
            break;
        case 5:
        default:
            m_strResponse.clear();
            notify(eScnrNotify_endjob);
            ReplyToStatus_L(code);
            return;
        }
    }
}
