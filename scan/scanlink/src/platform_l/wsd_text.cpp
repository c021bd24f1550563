// The WS-Scan envelopes and reply searches.
#include "platform_l/wsd_text.h"

#include <vector>

namespace scanlink::wsd {
namespace {

// Builds the SOAP requests for WS-Scan as plain text and picks values out of the replies by
// searching, without an XML parser. Each request starts with envelope(), which writes the header
// and opens the body; the request function adds its own elements, and finished() closes the body
// and joins the lines. Nothing checks the nesting, so each open() needs its close() in reverse
// order. paperSize, extractBetween and findJpeg stand apart from the builder and keep no state.
constexpr char kSoap[] = "http://www.w3.org/2003/05/soap-envelope";
constexpr char kAddressing[] = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr char kScan[] = "http://schemas.microsoft.com/windows/2006/08/wdp/scan";
constexpr char kTestDevice[] = "http://printsuite.invalid/windows/test/testdevice/11/2005";
constexpr char kAnonymous[] = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";

// The message ids are constants, so repeated requests of one kind carry the same id, and the
// status and cancel requests share one.
constexpr char kCreateScanJobId[] = "urn:uuid:7d81e2ed-8ccf-4068-b846-e7cabcb06269";
constexpr char kRetrieveImageId[] = "urn:uuid:4a534264-1ab0-49f3-869a-fa4af8f3f566";
constexpr char kStatusAndCancelId[] = "urn:uuid:1a1a81e6-3a94-4983-b711-41fd5bc4a3ca";
constexpr char kJobFrom[] = "urn:uuid:6608645d-b3d2-4821-9f64-a017a74e2491";
constexpr char kStatusFrom[] = "urn:uuid:9513292b-2408-4693-ae21-e3b9ecd905d7";

// Element text as XML wants it: what comes from the device may hold markup characters.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// The lines of an envelope, joined with CR LF.
class Lines {
public:
    // Returns the object itself so that calls can be chained in the order of the document.
    Lines& operator<<(const std::string& line)
    {
        lines_.push_back(line);
        return *this;
    }
    // A leaf element on one line, with the must-honour mark when asked.
    Lines& leaf(const std::string& name, const std::string& value, bool mustHonor = false)
    {
        // The sum is evaluated before <<, so the element is stored as one line and no line break
        // gets into its value. Only the value is escaped; the name must already be valid XML.
        return *this << "<" + name + (mustHonor ? " sca:MustHonor=\"true\"" : "") + ">" + escaped(value) + "</" + name + ">";
    }
    Lines& open(const std::string& name, bool mustHonor = false)
    {
        return *this << "<" + name + (mustHonor ? " sca:MustHonor=\"true\"" : "") + ">";
    }
    Lines& close(const std::string& name) { return *this << "</" + name + ">"; }
    std::string text() const
    {
        std::string out;
        // The separator goes before each line but the first, so the text begins directly with the
        // XML declaration, which XML allows nowhere else, and has no line break at its end.
        for (size_t i = 0; i < lines_.size(); ++i) out += (i ? "\r\n" : "") + lines_[i];
        return out;
    }

private:
    std::vector<std::string> lines_;
};

// The declaration, the envelope and its header; the caller adds the body and closes.
Lines envelope(const std::string& address, const char* operation, const char* messageId, const char* from)
{
    Lines l;
    l << "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    l << std::string("<soap:Envelope xmlns:soap=\"") + kSoap + "\" xmlns:wsa=\"" + kAddressing + "\" xmlns:sca=\"" + kScan +
             "\" xmlns:UNS1=\"" + kTestDevice + "\">";
    l.open("soap:Header");
    l.leaf("wsa:To", "http://" + address + kServicePath);
    // The action is the scan namespace, a slash and the operation, so `operation` has to be
    // spelled like the request it announces, as in CreateScanJob and CreateScanJobRequest.
    l.leaf("wsa:Action", std::string(kScan) + "/" + operation);
    l.leaf("wsa:MessageID", messageId);
    l.open("wsa:ReplyTo").leaf("wsa:Address", kAnonymous).close("wsa:ReplyTo");
    l.open("wsa:From").leaf("wsa:Address", from).close("wsa:From");
    l.leaf("UNS1:ServiceIdentifier", "uri:scn");
    l.close("soap:Header");
    l.open("soap:Body");
    return l;
}

// Appends the closing tags to the object passed in, so it may be called only once for each
// envelope.
std::string finished(Lines& l)
{
    l.close("soap:Body").close("soap:Envelope");
    return l.text();
}

}  // namespace

// Turns a ticket into a job request. The ticket's width and height are used twice, as the input
// size and as the scan region; with both offsets at 0 the region covers the whole input.
std::string createScanJob(const std::string& address, const ScanTicket& t)
{
    Lines l = envelope(address, "CreateScanJob", kCreateScanJobId, kJobFrom);
    const std::string width = std::to_string(t.width), height = std::to_string(t.height), res = std::to_string(t.resolution);
    // A source other than the flatbed and the feeder's two modes is asked of the feeder, for every
    // page it holds.
    const char* source = t.source == 0 ? "Platen" : t.source == 3 ? "ADFDuplex" : "ADF";
    l.open("sca:CreateScanJobRequest").open("sca:ScanTicket");
    // These descriptions are fixed text and do not change with the ticket's source.
    l.open("sca:JobDescription")
        .leaf("sca:JobName", "Validating scan ticket for current WIA 123456item properties")
        .leaf("sca:JobOriginatingUserName", "ScanLink user on this computer")
        .leaf("sca:JobInformation", "Scanning from platen..")
        .close("sca:JobDescription");
    l.open("sca:DocumentParameters");
    l.leaf("sca:Format", "jfif", true);
    l.leaf("sca:ImagesToTransfer", t.source == 0 ? "1" : "0", true);
    l.leaf("sca:InputSource", source, true);
    l.open("sca:InputSize", true).open("sca:InputMediaSize").leaf("sca:Width", width).leaf("sca:Height", height);
    l.close("sca:InputMediaSize").close("sca:InputSize");
    l.open("sca:Exposure", true).open("sca:ExposureSettings").leaf("sca:Contrast", "0").leaf("sca:Brightness", "0");
    l.close("sca:ExposureSettings").close("sca:Exposure");
    l.open("sca:Scaling", true).leaf("sca:ScalingWidth", "100").leaf("sca:ScalingHeight", "100").close("sca:Scaling");
    l.leaf("sca:Rotation", "0", true);
    l.open("sca:MediaSides").open("sca:MediaFront");
    l.open("sca:ScanRegion").leaf("sca:ScanRegionXOffset", "0", true).leaf("sca:ScanRegionYOffset", "0", true);
    l.leaf("sca:ScanRegionWidth", width).leaf("sca:ScanRegionHeight", height).close("sca:ScanRegion");
    // Modes 0 and 1 both ask for 8-bit grey, so line art arrives as grey too; modes 2 and 3 ask
    // for colour.
    l.leaf("sca:ColorProcessing", t.colorMode == 0 || t.colorMode == 1 ? "Grayscale8" : "RGB24", true);
    l.open("sca:Resolution", true).leaf("sca:Width", res).leaf("sca:Height", res).close("sca:Resolution");
    l.close("sca:MediaFront").close("sca:MediaSides");
    l.close("sca:DocumentParameters").close("sca:ScanTicket").close("sca:CreateScanJobRequest");
    return finished(l);
}

// Takes the token bare, since the "urn:uuid:" prefix is added here; a token that already had it
// would carry it twice. Job id and token are escaped by leaf().
std::string retrieveImage(const std::string& address, const std::string& jobId, const std::string& jobToken)
{
    Lines l = envelope(address, "RetrieveImage", kRetrieveImageId, kJobFrom);
    l.open("sca:RetrieveImageRequest").leaf("sca:JobId", jobId).leaf("sca:JobToken", "urn:uuid:" + jobToken);
    l.open("sca:DocumentDescription").leaf("sca:DocumentName", "Scanned image file for the WSD Scan Driver");
    l.close("sca:DocumentDescription").close("sca:RetrieveImageRequest");
    return finished(l);
}

std::string getScannerElements(const std::string& address)
{
    Lines l = envelope(address, "GetScannerElements", kStatusAndCancelId, kStatusFrom);
    l.open("sca:GetScannerElementsRequest").open("sca:RequestedElements").leaf("sca:Name", "sca:ScannerStatus");
    l.close("sca:RequestedElements").close("sca:GetScannerElementsRequest");
    return finished(l);
}

std::string cancelJob(const std::string& address, const std::string& jobId)
{
    Lines l = envelope(address, "CancelJob", kStatusAndCancelId, kStatusFrom);
    l.open("sca:CancelJobRequest").leaf("sca:JobId", jobId).close("sca:CancelJobRequest");
    return finished(l);
}

// Maps a window to a standard size by tolerance ranges, both ends included. An end at 9920 by
// 14032 falls in the first row and gives 8265 by 11690. The ranges do not overlap, so the order of
// the rows does not matter.
PaperSize paperSize(int32_t endX, int32_t endY, bool hasA3, bool lrgb)
{
    struct Row {
        int32_t x0, x1, y0, y1;
        PaperSize size;
    };
    static constexpr Row kRows[] = {
        {9920, 9930, 14030, 14040, {8265, 11690}},  {6990, 7010, 9920, 9940, {5845, 8265}},
        {8590, 8610, 12130, 12150, {7166, 10116}},  {10190, 10210, 13190, 13210, {8500, 11000}},
        {4950, 4980, 6980, 7010, {4132, 5845}},     {10190, 10210, 16810, 16830, {8500, 14016}},
        {10190, 10210, 15580, 15600, {8500, 12993}}, {14000, 14032, 19840, 19848, {11692, 16535}},
    };
    for (const auto& r : kRows) {
        if (endX < r.x0 || endX > r.x1 || endY < r.y0 || endY > r.y1) continue;
        // Legal on an A4 L_RGB model: the glass's own legal size.
        if (r.size.height == 14016 && !hasA3 && lrgb) return {8490, 13990};
        return r.size;
    }
    // A window that matches no row, such as 5000 by 5000, gets the largest size assumed for the
    // model: A3 if it has A3, otherwise A4.
    return hasA3 ? PaperSize{11692, 16535} : PaperSize{8265, 11690};
}

// Returns a copy, so the result does not depend on the lifetime of `text`. An empty result can
// also mean that the two markers stand side by side.
std::string extractBetween(std::string_view text, std::string_view start, std::string_view end)
{
    const size_t a = text.find(start);
    if (a == std::string_view::npos) return {};
    const size_t from = a + start.size();
    // The search begins behind the start marker, so an end marker that occurs earlier in the text
    // is passed over.
    const size_t b = text.find(end, from);
    if (b == std::string_view::npos) return {};
    return std::string(text.substr(from, b - from));
}

bool findJpeg(std::string_view body, size_t& offset, size_t& length)
{
    const size_t start = body.find("\xFF\xD8");
    // Searching from the back keeps the end marker of an embedded thumbnail from cutting the
    // picture short.
    const size_t last = body.rfind("\xFF\xD9");
    // Both npos tests must come before the sum, which would wrap around for npos. The last test
    // rejects an end marker that lies before the start; on false, `offset` and `length` are left
    // untouched.
    if (start == std::string_view::npos || last == std::string_view::npos || last + 2 <= start) return false;
    offset = start;
    // The 2 takes in the end marker itself: a start at 120 and an end marker at 5000 give 4882
    // bytes.
    length = last + 2 - start;
    return true;
}

}  // namespace scanlink::wsd
