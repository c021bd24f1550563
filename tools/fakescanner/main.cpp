// fakescanner: the fake scanners of every platform, plugged in as a usbscan port or listening on loopback.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/endian.h"
#include "default_platform.h"
#include "device/endpoint.h"
#include "device/usbscan.h"
#include "harness.h"
#include "platform_c.h"
#include "platform_k.h"
#include "platform_l.h"
#include "platform_l_rgb.h"
#include "platform_n.h"
#include "platform_wsd.h"
#include "raw_platform.h"
#include "responder.h"
#include "scanlink/maker_ids.h"

namespace {

// Turns the command line into one running fake, or one button press sent to a fake that is already
// running. main looks for "press" first, then for the slp and mdns responders, which parse their
// own options, and only then reads the options of the scanner platforms. From there each platform
// follows the same path: fill in default ids and port, parse the script text, load the pages, move
// both into a platform object and hand it to serve, whose result is the exit status. Bad usage, a
// faulty script or an unsuitable page gives 2; an unreadable script file or a failed press gives
// 1.
int usage()
{
    std::fprintf(stderr,
                 "usage: fakescanner --platform NAME (--usb N [--vid V] [--pid P] [--pipes LIST] | --tcp ADDR[:PORT])\n"
                 "                   [--log FILE] [--script FILE] [--page FILE]... [platform options]\n"
                 "platforms: raw, n (options: --datatype N, --rows N), l and lrgb (option: --chunk N), c,\n"
                 "           k (options: --kind N, --chunk N, --quillo), wsd (TCP, JPEG pages),\n"
                 "       fakescanner --platform slp|mdns --udp ADDR[:PORT] [--log FILE] [--model M] [--xip A]\n"
                 "                   [--reply TEXT] [--pad N]\n"
                 "           default ([--datatype N] [--rows N] [--confirm HOSTWORD,DEVICEWORD,GUID] [--source-flags F])\n"
                 "       fakescanner press N HEX   (the fake on usbscan port N sends HEX on its interrupt pipe)\n");
    return 2;
}

// Base 0 lets strtoul take hexadecimal and octal as well as decimal: "0x1F" gives 31 and "010"
// gives 8. Empty text, or text with anything left after the number, is refused. out is written
// even when the result is false, so callers use it only after true.
bool number(const char* text, unsigned long limit, unsigned long& out)
{
    char* end = nullptr;
    out = std::strtoul(text, &end, 0);
    return *text && !*end && out <= limit;
}

// The platform's parsed script, or nullopt after saying what is wrong with it.
template <class Script>
std::optional<Script> scriptOrComplain(const fakescanner::Options& options, std::optional<Script> script, const std::string& error)
{
    // error is taken by reference and read only here, after all arguments have been evaluated.
    // Callers can therefore run the parser that fills it inside the same call, whichever argument
    // is evaluated first.
    if (!script) std::fprintf(stderr, "fakescanner: %s: %s\n", options.script.c_str(), error.c_str());
    return script;
}

// Every --page file through the platform's loader, in order; nullopt after saying which one failed.
template <class Page, class Load>
std::optional<std::vector<Page>> loadPages(const fakescanner::Options& options, Load load)
{
    std::vector<Page> pages;
    for (const auto& file : options.pages) {
        // A fresh string for each file, so the message printed belongs to the file that failed.
        // Pages already loaded are dropped with the vector.
        std::string error;
        auto page = load(file, error);
        if (!page) {
            std::fprintf(stderr, "fakescanner: %s\n", error.c_str());
            return std::nullopt;
        }
        pages.push_back(std::move(*page));
    }
    return pages;
}

// A P5 or P6 page for the platforms that send pixels (a JPEG file would be kept as its bytes).
std::optional<fakescanner::PageN> pixelPage(const std::filesystem::path& file, std::string& why)
{
    auto page = fakescanner::loadPageN(file, why);
    // Raw pixels must fill the sheet exactly: 100 by 50 at 3 bytes per pixel is 15000 bytes.
    // Compressed bytes do not add up to that, which is how a JPEG is told apart. The cast widens
    // the product before it is multiplied.
    if (page && page->bytes.size() != size_t(page->width) * page->height * page->bytesPerPixel) {
        // An empty page together with a reason in why is what loadPages expects of a failing
        // loader, so the refusal is printed like a read error.
        page.reset();
        why = file.string() + ": this platform takes P5 or P6 pages";
    }
    return page;
}

// The default platform stands for the maker's scanners on the command-block protocol: TCP port 9200.
int serveDefault(fakescanner::Options& options, fakescanner::DefaultOptions defaults, const std::string& text)
{
    // Used when the --tcp address names no port of its own.
    options.defaultTcpPort = 9200;
    std::string error;
    auto script = scriptOrComplain(options, fakescanner::parseDefaultScript(text, error), error);
    if (!script) return 2;
    auto pages = loadPages<fakescanner::Page>(options, fakescanner::loadPage);
    if (!pages) return 2;
    // The platform takes over script and pages; it lives on this stack frame, which lasts until
    // serve returns.
    fakescanner::DefaultPlatform platform(std::move(defaults), std::move(*script), std::move(*pages));
    return fakescanner::serve(options, platform);
}

}  // namespace

// "press N HEX": the running fake on usbscan port N sends HEX as one transfer on its interrupt pipe.
int press(int argc, char** argv)
{
    unsigned long port = 0;
    // argv holds the program name, "press", the port and the hex text, hence exactly four. Ports
    // count from 0, so the highest one accepted is kPortCount - 1.
    if (argc != 4 || !number(argv[2], ps::device::usbscan::kPortCount - 1, port)) return usage();
    std::string hex = argv[3];
    std::vector<uint8_t> bytes;
    // All checks come before the conversion, because std::stoi throws on text without digits and
    // stops quietly at a stray character. With them passed, "0A1f" becomes the two bytes 0x0A and
    // 0x1F.
    if (hex.empty() || hex.size() % 2 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return usage();
    for (size_t i = 0; i < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    int fd = ps::device::connectEndpoint(fakescanner::buttonEndpoint(static_cast<unsigned>(port)));
    if (fd < 0) {
        std::fprintf(stderr, "fakescanner: no fake scanner serves usbscan port %lu\n", port);
        return 1;
    }
    // The answer is read only if the frame went out; a failed write gives nullopt and ends in the
    // same message as a missing answer. The socket is closed on both paths before the answer is
    // looked at.
    auto answer = ps::device::usbscan::writeFrame(fd, 0, bytes.data(), bytes.size()) ? ps::device::usbscan::readFrame(fd)
                                                                                      : std::nullopt;
    ::close(fd);
    // le32 below reads four bytes, so an answer of another length must be turned away first.
    if (!answer || answer->bytes.size() != 4) {
        std::fprintf(stderr, "fakescanner: the fake on usbscan port %lu did not answer\n", port);
        return 1;
    }
    // The fake acknowledges with 0 once the transfer has gone to the host connections; another
    // value means the press reached nobody.
    if (ps::le32(answer->bytes.data()) != 0) {
        std::fprintf(stderr, "fakescanner: no host has usbscan port %lu open; the press is lost\n", port);
        return 1;
    }
    return 0;
}

// The discovery responders take options of their own.
int serveResponder(int argc, char** argv)
{
    fakescanner::ResponderOptions o;
    // Walks the whole command line again from the start, since main has only looked for the
    // platform name and consumed nothing.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        unsigned long value = 0;
        // hasValue keeps argv[i + 1] in range, and ++i steps over the value. An option given last
        // without its value matches no branch and ends in usage.
        if (arg == "--platform" && hasValue) o.protocol = argv[++i];
        else if (arg == "--udp" && hasValue) o.udp = argv[++i];
        else if (arg == "--log" && hasValue) o.log = argv[++i];
        else if (arg == "--model" && hasValue) o.model = argv[++i];
        else if (arg == "--xip" && hasValue) o.xip = argv[++i];
        else if (arg == "--reply" && hasValue) o.reply = argv[++i];
        else if (arg == "--pad" && hasValue && number(argv[i + 1], 65507, value)) o.pad = value, ++i;
        else return usage();
    }
    // The address has no fallback here, so --udp is required.
    if (o.udp.empty()) return usage();
    return fakescanner::serveUdp(o);
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "press") return press(argc, argv);
    // The responders must be picked out before the loop below, which would refuse options such as
    // --udp and --xip. The pair may stand anywhere on the command line.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--platform" && (std::string(argv[i + 1]) == "slp" || std::string(argv[i + 1]) == "mdns"))
            return serveResponder(argc, argv);
    fakescanner::Options options;
    fakescanner::DefaultOptions defaults;
    // Flags rather than a test for zero, so that an explicit --vid 0 or --pid 0 is kept and not
    // replaced by a platform's default.
    bool vidGiven = false, pidGiven = false;
    // Stays empty without --datatype, so platform n can tell "not given" from a value. The default
    // platform gets the same option through defaults.dataType.
    std::optional<uint8_t> dataType;
    uint32_t rows = 64;
    // The starting value for l and lrgb. Platform k reads k.chunk, which keeps the default of
    // OptionsK unless --chunk is given.
    uint32_t chunk = 4096;
    fakescanner::OptionsK k;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        unsigned long value = 0;
        // Numeric options are checked inside their conditions, before i moves, so a bad value such
        // as --usb 200 falls through every branch to usage. The comma expressions keep the
        // assignments and the ++i in one branch. A repeated option overwrites the earlier value,
        // except --page, which adds to the list.
        if (arg == "--platform" && hasValue) options.platform = argv[++i];
        else if (arg == "--usb" && hasValue && number(argv[i + 1], 126, value)) options.usbPort = static_cast<unsigned>(value), ++i;
        else if (arg == "--vid" && hasValue && number(argv[i + 1], 0xFFFF, value)) options.vid = static_cast<WORD>(value), vidGiven = true, ++i;
        else if (arg == "--pid" && hasValue && number(argv[i + 1], 0xFFFF, value)) options.pid = static_cast<WORD>(value), pidGiven = true, ++i;
        else if (arg == "--pipes" && hasValue) options.pipes = argv[++i];
        else if (arg == "--tcp" && hasValue) options.tcp = argv[++i];
        else if (arg == "--log" && hasValue) options.log = argv[++i];
        else if (arg == "--script" && hasValue) options.script = argv[++i];
        else if (arg == "--page" && hasValue) options.pages.emplace_back(argv[++i]);
        else if (arg == "--datatype" && hasValue && number(argv[i + 1], 255, value))
            dataType = static_cast<uint8_t>(value), defaults.dataType = static_cast<uint32_t>(value), ++i;
        else if (arg == "--rows" && hasValue && number(argv[i + 1], 65535, value) && value > 0)
            rows = defaults.rows = static_cast<uint32_t>(value), ++i;
        else if (arg == "--source-flags" && hasValue && number(argv[i + 1], 0xFFFFFFFF, value)) defaults.sourceFlags = static_cast<uint32_t>(value), ++i;
        else if (arg == "--confirm" && hasValue) {
            std::string text = argv[++i];
            // If the first comma is missing, b takes over npos from a, so the one test below
            // covers both missing commas. For "HOST,DEV,ID" a is 4 and b is 8: the device word is
            // the 3 characters from 5, and the rest from 9 is the guid, further commas included.
            size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
            if (b == std::string::npos) return usage();
            defaults.hostWord = text.substr(0, a);
            defaults.deviceWord = text.substr(a + 1, b - a - 1);
            defaults.guid = text.substr(b + 1);
        }
        else if (arg == "--chunk" && hasValue && number(argv[i + 1], 0xFFFFFFFF, value) && value > 0)
            chunk = k.chunk = static_cast<uint32_t>(value), ++i;
        else if (arg == "--kind" && hasValue && number(argv[i + 1], 255, value)) k.kind = static_cast<uint8_t>(value), ++i;
        else if (arg == "--quillo") k.quillo = true;
        else return usage();
    }
    // True when both transports are given or neither is; exactly one must be chosen. The later
    // checks for a USB-only or network-only platform rely on this.
    if (options.usbPort.has_value() == !options.tcp.empty()) return usage();
    // A name that passes here but has no branch below would be played as raw, so a new platform
    // needs both an entry in this list and a branch of its own. A missing --platform leaves the
    // name empty and is refused here too.
    if (options.platform != "raw" && options.platform != "n" && options.platform != "l" && options.platform != "lrgb" &&
        options.platform != "c" && options.platform != "k" && options.platform != "wsd" && options.platform != "default") {
        std::fprintf(stderr, "fakescanner: no platform \"%s\" (built: raw, n, l, lrgb, c, k, wsd, default)\n",
                     options.platform.c_str());
        return 2;
    }
    std::string text;
    // Without --script the text stays empty and still goes through the platform's parser.
    if (!options.script.empty()) {
        std::ifstream in(options.script);
        if (!in) {
            std::fprintf(stderr, "fakescanner: cannot read %s\n", options.script.c_str());
            return 1;
        }
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::string error;
    // The vendor id is the same for every platform, so it is settled once; the product id is
    // chosen in each branch.
    if (!vidGiven) options.vid = static_cast<WORD>(scanlink::ids::kVendor);
    if (options.platform == "default") {
        if (!pidGiven) options.pid = 0x0D01;
        return serveDefault(options, defaults, text);
    }
    if (options.platform == "n") {
        // Platform N: a product id of its own unless told otherwise, TCP port 9200.
        if (!pidGiven) options.pid = 0x0E01;
        options.defaultTcpPort = 9200;
        auto script = scriptOrComplain(options, fakescanner::parseScriptN(text, error), error);
        if (!script) return 2;
        auto pages = loadPages<fakescanner::PageN>(options, fakescanner::loadPageN);
        if (!pages) return 2;
        // Only this platform receives dataType and rows from the local variables.
        fakescanner::PlatformN platform(std::move(*script), std::move(*pages), dataType, rows);
        return fakescanner::serve(options, platform);
    }
    if (options.platform == "c") {
        // Platform C: its own product id unless told otherwise, TCP port 23010.
        if (!pidGiven) options.pid = static_cast<WORD>(scanlink::ids::kPlatformC);
        options.defaultTcpPort = 23010;
        auto script = scriptOrComplain(options, fakescanner::parseScriptC(text, error), error);
        if (!script) return 2;
        // pixelPage instead of the plain loader, because devicePage indexes the bytes as
        // uncompressed pixels.
        auto pages = loadPages<fakescanner::PageN>(options, pixelPage);
        if (!pages) return 2;
        fakescanner::PlatformC platform(std::move(*script), std::move(*pages));
        return fakescanner::serve(options, platform);
    }
    if (options.platform == "k") {
        // Platform K: USB with two pipe pairs, its own product id (the Quillo variant's with --quillo).
        if (!pidGiven) options.pid = static_cast<WORD>(k.quillo ? scanlink::ids::kQuilloFirst : scanlink::ids::kPlatformK);
        // Set after the options were read, so it replaces whatever --pipes gave.
        options.pipes = "0x81,0x01,0x82,0x02";
        if (options.usbPort == std::nullopt) {
            std::fprintf(stderr, "fakescanner: platform k is a USB scanner\n");
            return 2;
        }
        auto script = scriptOrComplain(options, fakescanner::parseScriptK(text, error), error);
        if (!script) return 2;
        // Same contract as pixelPage: load, then empty the page and fill why if it is of the wrong
        // kind, so that loadPages does the reporting.
        auto pages = loadPages<fakescanner::PageN>(options, [](const std::filesystem::path& file, std::string& why) {
            auto page = fakescanner::loadPageN(file, why);
            if (page && page->dataType != 14) {
                page.reset();
                why = file.string() + ": platform k takes .jpg pages";
            }
            return page;
        });
        if (!pages) return 2;
        fakescanner::PlatformK platform(std::move(*script), std::move(*pages), k);
        return fakescanner::serve(options, platform);
    }
    if (options.platform == "l") {
        // Platform L: USB only, a product id of its own unless told otherwise.
        if (!pidGiven) options.pid = 0x0A01;
        // Checked only in this branch, as the limit comes from this platform's message format;
        // lrgb takes the same option without it. The default of 4096 passes.
        if (chunk > 65533) return usage();  // a data message's length is 16 bits
        if (options.usbPort == std::nullopt) {
            std::fprintf(stderr, "fakescanner: platform l is a USB scanner\n");
            return 2;
        }
        auto script = scriptOrComplain(options, fakescanner::parseScriptL(text, error), error);
        if (!script) return 2;
        auto pages = loadPages<fakescanner::PageN>(options, pixelPage);
        if (!pages) return 2;
        fakescanner::PlatformL platform(std::move(*script), std::move(*pages), chunk);
        return fakescanner::serve(options, platform);
    }
    if (options.platform == "lrgb") {
        // The L_RGB variant of platform L: USB only, a product id in the L_RGB range.
        if (!pidGiven) options.pid = 0x0A03;
        // Since exactly one transport was chosen, an empty usbPort means that --tcp was given.
        if (options.usbPort == std::nullopt) {
            std::fprintf(stderr, "fakescanner: platform lrgb is a USB scanner\n");
            return 2;
        }
        auto script = scriptOrComplain(options, fakescanner::parseScriptLRgb(text, error), error);
        if (!script) return 2;
        auto pages = loadPages<fakescanner::PageN>(options, pixelPage);
        if (!pages) return 2;
        fakescanner::PlatformLRgb platform(std::move(*script), std::move(*pages), chunk);
        return fakescanner::serve(options, platform);
    }
    if (options.platform == "wsd") {
        // A WS-Scan network scanner: HTTP on port 65004, the pages as JPEG files.
        if (options.tcp.empty()) {
            std::fprintf(stderr, "fakescanner: platform wsd is a network scanner\n");
            return 2;
        }
        options.defaultTcpPort = 65004;
        options.textLog = true;
        auto script = scriptOrComplain(options, fakescanner::parseScriptWsd(text, error), error);
        if (!script) return 2;
        std::vector<std::vector<uint8_t>> pages;
        for (const auto& file : options.pages) {
            std::ifstream in(file, std::ios::binary);
            // The default-made second iterator marks the end of the stream, so the whole file is
            // read, in binary mode and byte for byte.
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            // Reading through buffer iterators leaves the stream's flags alone, so a failed open
            // still shows here as neither good nor eof. The comma expression prints the message
            // and returns 2.
            if (!in.good() && !in.eof()) return std::fprintf(stderr, "fakescanner: cannot read %s\n", file.c_str()), 2;
            // The length test comes first so that the two index reads stay in range. A JPEG file
            // starts with the bytes FF D8.
            if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
                std::fprintf(stderr, "fakescanner: %s: platform wsd takes JPEG pages\n", file.c_str());
                return 2;
            }
            pages.push_back(std::move(bytes));
        }
        fakescanner::PlatformWsd platform(std::move(*script), std::move(pages));
        return fakescanner::serve(options, platform);
    }
    // The raw platform stands for no product of its own: the maker's vendor id and a product id of
    // its own, unless told otherwise; it listens on port 23010, where the library's network stream
    // looks for a scanner that is not platform N.
    if (!pidGiven) options.pid = 0x0001;
    // Only "raw" gets this far, as every other accepted name has returned above. This branch loads
    // no pages, so --page has no effect on it.
    options.defaultTcpPort = 23010;
    auto steps = scriptOrComplain(options, fakescanner::parseScript(text, error), error);
    if (!steps) return 2;
    fakescanner::RawPlatform platform(std::move(*steps));
    return fakescanner::serve(options, platform);
}
