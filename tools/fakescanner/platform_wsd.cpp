// The fake WS-Scan scanner: its script, the HTTP exchange of one connection and the SOAP answers.
#include "platform_wsd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace fakescanner {
namespace {

// Plays a network scanner that reads one HTTP request from a connection, logs it, answers it with
// SOAP and returns. play does the HTTP side and answer the SOAP side, picking the reply by the
// request name found in the body. Since a connection carries one request, the job lives in the
// object between them: next_ and last_ bound the pages still to send. Creating a job opens that
// range, each image retrieved moves next_ on, and a cancel closes it.
constexpr size_t kMaxHead = 64 * 1024;
constexpr size_t kMaxBody = 1 << 20;
// Used both in the body that answer builds and in the Content-Type that play writes; the two must
// agree or the host cannot split the parts.
constexpr char kBoundary[] = "MIMEBoundaryFakeScanner";

// The bodies built below rely on the soap and wscn prefixes declared here; xop is declared where
// it is used.
const char kEnvelopeOpen[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
    "xmlns:wscn=\"http://schemas.microsoft.com/windows/2006/08/wdp/scan\">\r\n<soap:Body>\r\n";
const char kEnvelopeClose[] = "\r\n</soap:Body>\r\n</soap:Envelope>\r\n";

std::string envelope(const std::string& body) { return kEnvelopeOpen + body + kEnvelopeClose; }

// The subcode doubles as the reason text. The HTTP status is not set here, so each caller sets it
// beside the call.
std::string fault(const char* subcode)
{
    return envelope(std::string("<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value><soap:Subcode><soap:Value>wscn:") +
                    subcode + "</soap:Value></soap:Subcode></soap:Code><soap:Reason><soap:Text xml:lang=\"en\">" + subcode +
                    "</soap:Text></soap:Reason></soap:Fault>");
}

std::string lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, and a char may be negative, hence
    // the cast to unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

}  // namespace

std::optional<ScriptWsd> parseScriptWsd(const std::string& text, std::string& error)
{
    ScriptWsd script;
    bool read = readScriptLines(text, error, [&](const std::vector<std::string>& words) -> const char* {
        if (words.size() != 1) return "one word a line";
        const std::string& w = words[0];
        // jam, cover and trayempty write the same field, so the last of them in the script wins.
        if (w == "noimages") script.noImages = true;
        else if (w == "jam") script.reason = "MediaJam";
        else if (w == "cover") script.reason = "CoverOpen";
        else if (w == "trayempty") script.reason = "InputTrayEmpty";
        else if (w == "notaccepting") script.notAccepting = true;
        else if (w == "nolength") script.noLength = true;
        else return "unknown rule";
        return nullptr;
    });
    if (!read) return std::nullopt;
    return script;
}

std::string PlatformWsd::answer(const std::string& body, int& status)
{
    status = 200;
    // A plain search for the name, so it matches whatever namespace prefix the host uses.
    if (body.find("GetScannerElementsRequest") != std::string::npos)
        return envelope("<wscn:GetScannerElementsResponse><wscn:ScannerElements><wscn:ElementData Name=\"wscn:ScannerStatus\" "
                        "Valid=\"true\"><wscn:ScannerStatus><wscn:ScannerState>Idle</wscn:ScannerState><wscn:ScannerStateReasons>"
                        "<wscn:ScannerStateReason>" +
                        script_.reason +
                        "</wscn:ScannerStateReason></wscn:ScannerStateReasons></wscn:ScannerStatus></wscn:ElementData>"
                        "</wscn:ScannerElements></wscn:GetScannerElementsResponse>");
    if (body.find("CreateScanJobRequest") != std::string::npos) {
        // Returns before the job state is touched, so a refused job leaves next_ and last_ as they
        // were.
        if (script_.notAccepting) {
            status = 500;
            return fault("ServerErrorNotAcceptingJobs");
        }
        const int job = ++jobs_;
        const bool platen = body.find(">Platen<") != std::string::npos;
        next_ = 0;
        // A Platen job sends at most one page: with five loaded last_ is 1, against 5 for another
        // source, and with none loaded it is 0.
        last_ = platen ? std::min<size_t>(pages_.size(), 1) : pages_.size();
        char token[64];
        // The job number, padded to 12 digits, fills the last group of a UUID: job 1 ends in
        // 000000000001.
        std::snprintf(token, sizeof token, "5c0f2a1e-7d33-4b8a-9e61-%012d", job);
        return envelope("<wscn:CreateScanJobResponse><wscn:JobId>" + std::to_string(job) + "</wscn:JobId><wscn:JobToken>urn:uuid:" +
                        token + "</wscn:JobToken></wscn:CreateScanJobResponse>");
    }
    if (body.find("RetrieveImageRequest") != std::string::npos) {
        // A job that runs its course ends here too: with two pages, the third request gets this
        // fault.
        if (script_.noImages || next_ >= last_) {
            status = 500;
            return fault("ClientErrorNoImagesAvailable");
        }
        // The page counts as sent once it is taken, even if the send in play then fails.
        const std::vector<uint8_t>& page = pages_[next_++];
        // The XML part only points to the picture: its href cid:image must match the Content-ID of
        // the second part.
        std::string out = std::string("--") + kBoundary +
                          "\r\nContent-Type: application/xop+xml; charset=UTF-8; type=\"application/soap+xml\"\r\n\r\n" +
                          envelope("<wscn:RetrieveImageResponse><wscn:ScanData><xop:Include "
                                   "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:image\"/></wscn:ScanData>"
                                   "</wscn:RetrieveImageResponse>") +
                          "--" + kBoundary + "\r\nContent-Type: application/binary\r\nContent-ID: <image>\r\n\r\n";
        out.append(page.begin(), page.end());
        return out + "\r\n--" + kBoundary + "--\r\n";
    }
    if (body.find("CancelJobRequest") != std::string::npos) {
        // An empty range makes the next retrieval report no images. load() is needed because one
        // atomic cannot be assigned from another.
        next_ = last_.load();
        return envelope("<wscn:CancelJobResponse/>");
    }
    status = 400;
    return fault("InvalidArgs");
}

void PlatformWsd::play(Link& link)
{
    std::string input;
    for (;;) {
        size_t head;
        while ((head = input.find("\r\n\r\n")) == std::string::npos) {
            if (input.size() > kMaxHead) return;
            auto bytes = link.receive(1 << 16);
            if (!bytes) return;
            input.append(bytes->begin(), bytes->end());
        }
        const std::string headText = input.substr(0, head);
        size_t length = 0;
        // Searching a lower-case copy finds the header in any spelling, and its offsets hold for
        // headText too. The 17 characters skipped are the line break and the name with its colon.
        // Without the header the length is 0 and the body empty, which answer turns into a 400.
        const size_t at = lower(headText).find("\r\ncontent-length:");
        if (at != std::string::npos) length = std::strtoul(headText.c_str() + at + 17, nullptr, 10);
        // Comes before the sum below, so a huge number cannot wrap it.
        if (length > kMaxBody) return;
        while (input.size() < head + 4 + length) {
            auto bytes = link.receive(1 << 16);
            if (!bytes) return;
            input.append(bytes->begin(), bytes->end());
        }
        const std::string body = input.substr(head + 4, length);
        input.erase(0, head + 4 + length);
        const int n = ++requests_;
        link.note("POST " + std::to_string(n));
        // One note per line of the head. The last line has no line break, so end falls back to the
        // size and the loop stops; the empty note after it parts head from body.
        for (size_t from = 0; from <= headText.size();) {
            size_t end = headText.find("\r\n", from);
            if (end == std::string::npos) end = headText.size();
            link.note(headText.substr(from, end - from));
            from = end + 2;
        }
        link.note("");
        link.note(body);
        link.note("END " + std::to_string(n));

        int status = 200;
        const std::string reply = answer(body, status);
        // Only the image answer starts with two dashes; the envelopes start with an XML
        // declaration.
        const bool multipart = reply.rfind("--", 0) == 0;
        std::string text = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : status == 400 ? " Bad Request" : " Internal Server Error") +
                           "\r\nContent-Type: " +
                           (multipart ? std::string("multipart/related; boundary=") + kBoundary + "; type=\"application/xop+xml\""
                                      : std::string("application/soap+xml; charset=utf-8")) +
                           "\r\n";
        // The string keeps any zero bytes of the JPEG, so size() is the true byte count.
        if (!script_.noLength) text += "Content-Length: " + std::to_string(reply.size()) + "\r\n";
        text += "Connection: close\r\n\r\n" + reply;
        if (!link.send(std::vector<uint8_t>(text.begin(), text.end()))) return;
        // Every answer closes its connection, as the host asks; a body without a length ends there.
        return;
    }
}

}  // namespace fakescanner
