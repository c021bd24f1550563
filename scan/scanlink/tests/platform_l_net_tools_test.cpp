// Platform L network scanners end to end: scanctl drives the library against `fakescanner --platform
// wsd` on a loopback address; the requests come from the fake's log (each body checked with xmllint),
// the pages from the files scanctl writes, compared with djpeg's decoding of the fake's JPEG pages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fs/test_child.h"
#include "fs/test_root.h"
#include "tools_test_support.h"

namespace fs = std::filesystem;

namespace {

using scanlink::test::Image;
using scanlink::test::cut;
using scanlink::test::ownLoopback;
using scanlink::test::pattern;
using scanlink::test::readFile;
using scanlink::test::readPnm;
using scanlink::test::run;
using scanlink::test::writePnm;

// One record of the fake's log. The head keeps the newline after its last header, so a search for
// "\nName:value\n" also finds the header that stands last.
struct Request {
    std::string head;  // the request line and header lines, one a line
    std::string body;
};

class PlatformLNetTools : public ::testing::Test {
protected:
    // Most tests stop the fake before they read its log, and this covers one that ends early on a
    // failed assertion. After the others it is a further stop() of the same program.
    void TearDown() override { fake.stop(); }

    fs::path host(const std::string& name) const { return root.host() / name; }

    // JPEG pages made with cjpeg from patterns; `pnm` keeps djpeg's decoding of each.
    void makePages(int count, uint32_t w, uint32_t h)
    {
        // Files are numbered from 1 while `decoded` fills from 0, so page n is compared with
        // decoded[n - 1]. The list is not cleared here: a second call in one test would overwrite
        // the files but append to `decoded`, and break that pairing.
        for (int i = 1; i <= count; ++i) {
            const std::string n = std::to_string(i);
            writePnm(host("p" + n + ".ppm"), pattern(w, h, 3, i));
            run("cjpeg -quality 90 " + host("p" + n + ".ppm").string() + " > " + host("p" + n + ".jpg").string());
            decoded.push_back(readPnm(run("djpeg -pnm " + host("p" + n + ".jpg").string())));
        }
    }
    void startFake(const std::string& address, int pages, const std::string& script = "")
    {
        // Without this, requests() could read what an earlier case of the same test left in the
        // log.
        fs::remove(host("wsd.log"));
        std::ofstream(host("script.txt")) << script;
        std::vector<std::string> args = {FAKESCANNER_PATH, "--platform", "wsd", "--tcp", address};
        // Pages 1 to `pages` must already exist, so makePages has to run first with at least that
        // count.
        for (int i = 1; i <= pages; ++i) args.insert(args.end(), {"--page", host("p" + std::to_string(i) + ".jpg").string()});
        args.insert(args.end(), {"--log", host("wsd.log").string(), "--script", host("script.txt").string()});
        // A failed ASSERT leaves just this helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that the test ends too.
        ASSERT_TRUE(fake.start(std::move(args)));
    }
    std::string scan(const std::string& name, const std::string& options)
    {
        // Page files of an earlier scan would otherwise still be there for page() to read, and a
        // scan that wrote nothing could pass.
        fs::remove_all(host("out"));
        return run(std::string(SCANCTL_PATH) + " --ini 'TWAIN/IsPlatformL(model1)=TRUE' scan " + name + " " + options + " --out " +
                   host("out").string() + " 2>&1");
    }
    // The requests of the fake's log: between "POST n" and "END n", the head up to an empty line, then
    // the body.
    std::vector<Request> requests()
    {
        // For "POST 1\n", the head, an empty line, the body and "\nEND 1\n", n is "1". The number
        // ties a record to its own end line, so the body is taken up to that line whatever else it
        // holds.
        std::vector<Request> out;
        const std::string log = readFile(host("wsd.log"));
        for (size_t at = 0; (at = log.find("POST ", at)) != std::string::npos;) {
            // "POST " counts only at the start of a line. The head's own request line starts with
            // it too, but the scan goes on from `end` and so never looks inside a record it has
            // taken.
            if (at > 0 && log[at - 1] != '\n') {
                at += 5;
                continue;
            }
            const size_t lineEnd = log.find('\n', at);
            const std::string n = log.substr(at + 5, lineEnd - at - 5);
            const size_t blank = log.find("\n\n", lineEnd);
            const size_t end = log.find("\nEND " + n + "\n", blank);
            // A record without its empty line or its end line is left out, along with whatever
            // follows it. Tests see that as a lower count.
            if (blank == std::string::npos || end == std::string::npos) break;
            out.push_back({log.substr(lineEnd + 1, blank - lineEnd), log.substr(blank + 2, end - blank - 2)});
            at = end;
        }
        return out;
    }
    // The operation of each request, by its body's element.
    std::string operations()
    {
        // Each name is followed by a comma, also the last, so a caller can cut off the first entry
        // up to its comma. A request with none of these elements adds nothing to the text.
        std::string out;
        for (const auto& r : requests())
            for (const char* op : {"CreateScanJob", "RetrieveImage", "GetScannerElements", "CancelJob"})
                if (r.body.find(std::string("<sca:") + op + "Request>") != std::string::npos) out += std::string(op) + ",";
        return out;
    }
    Image page(int n) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "page-%03d.pnm", n);
        return readPnm(readFile(root.host() / "out" / name));
    }

    // Declared before `fake` and so destroyed after it: the directory with the log and the pages
    // outlives the program that uses them.
    ps::fs::ScopedTestRoot root;
    ps::fs::ReadyProgram fake;
    std::vector<Image> decoded;
};

TEST_F(PlatformLNetTools, AFlatbedA4JobOnTheWire)
{
    // The window is in 1/1200 inch, so at 300 dpi its corners 600,1200 and 9925,14035 are pixels
    // (150, 300) and (2481, 3508), which a picture of 2500 by 3520 covers.
    makePages(1, 2500, 3520);
    const std::string address = ownLoopback();
    ASSERT_NO_FATAL_FAILURE(startFake(address, 1));
    std::string out = scan(address, "--res 300 --mode 2 --window 600,1200,9925,14035 --source 0");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    // (9925 - 600) / 4 = 2331.25 and (14035 - 1200) / 4 = 3208.75; both sizes are cut down to
    // whole pixels.
    EXPECT_NE(out.find("page 1 2331 3208 "), std::string::npos) << out;
    // The log is read after the fake has ended, so no request is still being written to it.
    fake.stop();
    EXPECT_EQ(operations(), "GetScannerElements,CreateScanJob,RetrieveImage,");
    const auto all = requests();
    // An ASSERT, because the loop below indexes `ids`, which has three entries, by request number.
    ASSERT_EQ(all.size(), 3u);
    // The message ids are constants, one for each step of the job in the order sent, so a changed
    // order of requests fails here as well.
    const char* ids[] = {"1a1a81e6-3a94-4983-b711-41fd5bc4a3ca", "7d81e2ed-8ccf-4068-b846-e7cabcb06269",
                         "4a534264-1ab0-49f3-869a-fa4af8f3f566"};
    for (size_t i = 0; i < all.size(); ++i) {
        const Request& r = all[i];
        // rfind with position 0 can match just at the start, which makes this a test for a prefix.
        EXPECT_EQ(r.head.rfind("POST /Scanner1/WebServices HTTP/1.1\n", 0), 0u) << r.head;
        EXPECT_NE(r.head.find("\nHost: " + address + ":65004\n"), std::string::npos) << r.head;
        EXPECT_NE(r.head.find("\nAccept: */*\n"), std::string::npos) << r.head;
        // The added headers as given (User-Agent replaces the agent's in its place).
        for (std::string line : {"Cache-Control:no-cache", "Connection:Close", "Pragma:no-cache", "Content-Type:application/soap+xml",
                                 "User-Agent:WSDAPI"})
            EXPECT_NE(r.head.find("\n" + line + "\n"), std::string::npos) << line << "\n" << r.head;
        EXPECT_NE(r.head.find("\nContent-Length:" + std::to_string(r.body.size()) + "\n"), std::string::npos) << r.head;
        // The temporary stream closes at the end of this statement, so xmllint below reads a
        // complete file.
        std::ofstream(host("body.xml"), std::ios::binary) << r.body;
        // xmllint prints nothing for a good file and the echo runs only when it succeeds; a parse
        // error would appear in the compared text instead.
        EXPECT_EQ(run("xmllint --noout " + host("body.xml").string() + " 2>&1 && echo well-formed"), "well-formed\n") << r.body;
        EXPECT_NE(r.body.find("\r\n<wsa:To>http://" + address + ":65004/Scanner1/WebServices</wsa:To>\r\n"), std::string::npos);
        EXPECT_NE(r.body.find(std::string("<wsa:MessageID>urn:uuid:") + ids[i] + "</wsa:MessageID>"), std::string::npos);
    }
    // The second request is CreateScanJob. Its region is the whole sheet at 8265 by 11690, not the
    // window, so the window's offset has to be applied to the picture that comes back.
    const std::string& ticket = all[1].body;
    for (const char* line : {"<sca:InputSource sca:MustHonor=\"true\">Platen</sca:InputSource>",
                             "<sca:ImagesToTransfer sca:MustHonor=\"true\">1</sca:ImagesToTransfer>",
                             "<sca:Width>8265</sca:Width>\r\n<sca:Height>11690</sca:Height>",
                             "<sca:ScanRegionWidth>8265</sca:ScanRegionWidth>\r\n<sca:ScanRegionHeight>11690</sca:ScanRegionHeight>",
                             "<sca:ColorProcessing sca:MustHonor=\"true\">RGB24</sca:ColorProcessing>",
                             "<sca:Width>300</sca:Width>\r\n<sca:Height>300</sca:Height>"})
        EXPECT_NE(ticket.find(std::string("\r\n") + line + "\r\n"), std::string::npos) << line;
    // The window from (150, 300) of the picture, white past its right edge.
    EXPECT_EQ(page(1), cut(decoded[0], 150, 300, 2331, 3208));
}

TEST_F(PlatformLNetTools, FeederJobsAndTheirEnds)
{
    // Larger than the 100 by 150 pixels that the window 1200 by 1800 gives at 100 dpi, so each
    // page has to be cut.
    makePages(3, 120, 160);
    // `pages` is how many pages must come out, not how many the fake holds: it gets three each
    // time and the script changes its behaviour. Three pages take four RetrieveImage requests, the
    // last of which yields no page. In the failing cases a GetScannerElements request follows, and
    // the status differs with the condition set in the script.
    struct Case {
        const char* what;
        std::string script;
        int pages;
        int status;
        std::string operations;
    } cases[] = {
        {"three pages", "", 3, 0, "CreateScanJob,RetrieveImage,RetrieveImage,RetrieveImage,RetrieveImage,"},
        {"three pages without lengths", "nolength\n", 3, 0, "CreateScanJob,RetrieveImage,RetrieveImage,RetrieveImage,RetrieveImage,"},
        {"no paper", "noimages\n", 0, 7, "CreateScanJob,RetrieveImage,GetScannerElements,"},
        {"no paper, a jam", "noimages\njam\n", 0, 6, "CreateScanJob,RetrieveImage,GetScannerElements,"},
        {"no paper, the cover open", "noimages\ncover\n", 0, 8, "CreateScanJob,RetrieveImage,GetScannerElements,"},
        {"not accepting jobs", "notaccepting\n", 0, 3, "CreateScanJob,GetScannerElements,"},
    };
    const std::string address = ownLoopback();
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(startFake(address, 3, c.script));
        std::string out = scan(address, "--res 100 --mode 2 --window 0,0,1200,1800 --source 1");
        EXPECT_NE(out.find("status=" + std::to_string(c.status)), std::string::npos) << c.what << "\n" << out;
        fake.stop();
        std::string ops = operations();
        ops.erase(0, ops.find(',') + 1);  // the open's status request
        EXPECT_EQ(ops, c.operations) << c.what;
        for (int p = 1; p <= c.pages; ++p) EXPECT_EQ(page(p), cut(decoded[size_t(p - 1)], 0, 0, 100, 150)) << c.what << " page " << p;
    }
}

TEST_F(PlatformLNetTools, ANameIsResolvedFirst)
{
    makePages(1, 100, 100);
    startFake("127.0.0.1", 1);
    std::string out = scan("localhost", "--res 50 --mode 1 --window 0,0,1200,1200 --source 0");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    fake.stop();
    // An ASSERT, since the next line reads the first element.
    ASSERT_FALSE(requests().empty());
    // The scan was started with a name, yet the address in the body has to be the numeric one.
    EXPECT_NE(requests()[0].body.find("<wsa:To>http://127.0.0.1:65004/Scanner1/WebServices</wsa:To>"), std::string::npos);
}

// As root, in a network namespace of its own: the job's traffic on that namespace's loopback, captured
// with dumpcap and read with tshark as HTTP, carries SOAP in every request.
TEST_F(PlatformLNetTools, TheCapturedRequestsAreSoap)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
    // `unshare --net true` tries the call itself, because being root does not guarantee that a new
    // namespace is allowed, for example inside a container.
    if (run("command -v tshark >/dev/null && command -v dumpcap >/dev/null && unshare --net true && echo yes") != "yes\n")
        GTEST_SKIP() << "needs tshark, dumpcap and unshare";
    makePages(1, 100, 100);
    const std::string cap = host("cap.pcap").string(), ready = host("fake.out").string();
    // A refused connection to the port shows in the file once every packet before it is written: one
    // before the job (the capture runs), one after it (the job's packets are in).
    std::ofstream(host("capture.sh")) << "set -e\n"
                                         "cap=" << cap << "\n"
                                         "ip link set lo up\n"
                                         "dumpcap -q -i lo -f 'tcp port 65004' -w $cap 2>/dev/null &\n"
                                         "capture=$!\n"
                                         "for i in $(seq 100); do [ -s $cap ] && break; sleep 0.1; done\n"
                                         "written() {\n"
                                         "  size=$(stat -c %s $cap)\n"
                                         "  for i in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/65004) 2>/dev/null || true\n"
                                         "    [ $(stat -c %s $cap) -gt $size ] && break; sleep 0.1; done\n"
                                         "}\n"
                                         "written\n"
                                      << FAKESCANNER_PATH << " --platform wsd --tcp 127.0.0.1 --page " << host("p1.jpg").string()
                                      << " --log " << host("wsd.log").string() << " > " << ready << " &\n"
                                         "fake=$!\n"
                                         "for i in $(seq 100); do grep -q ready " << ready << " && break; sleep 0.1; done\n"
                                      << SCANCTL_PATH << " --ini 'TWAIN/IsPlatformL(model1)=TRUE' scan 127.0.0.1 --res 50 --mode 1 "
                                         "--window 0,0,1200,1200 --source 0 --out " << host("out").string() << "\n"
                                         "kill $fake\n"
                                         "wait $fake || true\n"
                                         "written\n"
                                         "kill -INT $capture\n"
                                         "wait\n";
    // bash by name, because the script opens /dev/tcp, which is a feature of that shell and not a
    // real device file.
    const std::string out = run("unshare --net bash " + host("capture.sh").string() + " 2>&1");
    EXPECT_NE(out.find("status=0"), std::string::npos) << out;
    // The -d option makes tshark read this port as HTTP, and the filter leaves one line for each
    // POST. A flatbed job of one page sends three: status, job, image.
    const std::string types = run("tshark -r " + cap + " -d tcp.port==65004,http -Y 'http.request.method==\"POST\"' -T fields -e "
                                  "http.content_type 2>/dev/null");
    EXPECT_EQ(types, "application/soap+xml\napplication/soap+xml\napplication/soap+xml\n") << out;
}

}  // namespace
