// smctl: the status monitor's tool. Installs the status programs and the fake prnlink in the sandbox,
// runs poll cycles of the query thread as the installed StatusWatch would, decodes a dynamic record,
// shows the language library, what the pop-up shows for a printer, address tests and WSD lookups, and asks the running monitor to end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "common/status_file.h"
#include "fs/paths.h"
#include "iphlp/resolver.h"
#include "nls/locale.h"
#include "module/library.h"
#include "process/process.h"
#include "showdlg/status_choice.h"
#include "smcommon/language_dll.h"
#include "statusmonitor/addresses.h"
#include "statusmonitor/panel_kind.h"
#include "statusmonitor/query_thread.h"
#include "statusmonitor/status_decoder.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Windows-style path that install turns into a host folder with toHostPath. kProgram repeats it
// with the file name appended, so a change to one must be made to the other, or poll, decode,
// refresh and lang would act for a program in a folder that install did not fill.
constexpr char16_t kInstallFolder[] = u"C:\\Windows\\System32\\VEXO\\krm7300";
constexpr char16_t kProgram[] = u"C:\\Windows\\System32\\VEXO\\krm7300\\StatusWatch.exe";

// The sample StatusWatch.ini: the driver this package installs, with an LCD panel. A queue's driver
// name is looked up as a part of the model text, so "VEXO KRM7300ADN" finds this line too.
constexpr char kSampleIni[] = "[VEXO]\r\nVEXO KRM7300ADN Series&_LCD\r\n";

// Set in main before the command runs and read by loader and refresh. With it set, texts come from
// idText, so refresh needs no language library.
bool gIds = false;  // show string resources as "{id}"

// Stands in for a resource lookup: id 101 becomes "{101}".
std::u16string idText(UINT id) { return u"{" + ps::to_utf16(std::to_string(id)) + u"}"; }
StringLoader loader() { return gIds ? StringLoader(idText) : StringLoader(LoadResourceString); }

std::string utf8(std::u16string_view text) { return ps::to_utf8(text); }

// The description comes last on the line because the buffer is fixed. When the text outgrows 512
// bytes, snprintf cuts the end and still terminates it, so the numeric fields before the
// description survive.
std::string rowFields(const _ITEMDATA& row)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "class=%u value=%u cartridge=%u-%u fatal=%u toner=%u-%u-%u-%u error=%u remain=%u,%u,%u,%u desc=%s",
                  row.statusClass, row.statusValue, row.cartridgeIndex, row.cartridgeValue, row.fatalError,
                  row.tonerStatus[0], row.tonerStatus[1], row.tonerStatus[2], row.tonerStatus[3], row.errorFlag,
                  row.tonerRemain[0], row.tonerRemain[1], row.tonerRemain[2], row.tonerRemain[3],
                  utf8(FieldText(row.description)).c_str());
    return text;
}

// The installed StatusWatch's view: its program path, its StatusWatch.ini and the status file.
void actAsInstalled()
{
    // The program path is replaced first, so that the panel list and the status paths are built
    // while this process already passes for the installed program. poll and decode call this
    // before they create a query thread or parse a record.
    ps::process::setOwnProgramPath(std::u16string(kProgram));
    LoadPanelKindList(PanelKindList());
    auto paths = statusfile::BuildStatusPaths();
    SetStatusFilePath(paths.file);
    SetStatusFolderPath(paths.folder);
}

// Returns true only when the copy was made. A missing source gives false without a message, which
// lets the caller decide whether that matters; a copy that fails is reported here.
bool copyInto(const fs::path& from, const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    if (!fs::exists(from, ec)) return false;
    // Overwriting lets install be repeated over an earlier installation.
    fs::copy_file(from, folder / name, fs::copy_options::overwrite_existing, ec);
    if (ec) std::fprintf(stderr, "smctl: cannot copy %s: %s\n", from.c_str(), ec.message().c_str());
    return !ec;
}

// Binary mode keeps the bytes as given, which the raw records and the "\r\n" line ends of the ini
// text both need. Older content is dropped, not appended to.
void writeFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A sample fixture for the queue on USB001: a printer in state 8 (class 240 value 144, which forces the
// pop-up over USB) with its toner levels, a device name and tone curves.
void writeSampleFixture(const fs::path& root)
{
    fs::create_directories(root / "USB001");
    PrinterDynamicStatus dynamic;
    // Fields that are not assigned below keep 0xFF in each byte, not zero.
    std::memset(&dynamic, 0xFF, sizeof dynamic);
    dynamic.printerState = 8;
    dynamic.crc = 0x1234;
    const uint8_t remain[4] = {80, 70, 60, 50};
    std::memcpy(dynamic.tonerRemain, remain, 4);
    // The file is the struct's raw memory, the same form that decode reads, so this fixture can
    // also be given to decode as RECORD.
    writeFile(root / "USB001" / "dynamic", std::string(reinterpret_cast<const char*>(&dynamic), sizeof dynamic));
    PrinterStaticStatus record{};
    // Copies the 12 characters without a terminator; the rest of the record stays zero from its
    // initialisation.
    std::memcpy(record.deviceName, "KRM7300-0001", 12);
    writeFile(root / "USB001" / "static", std::string(reinterpret_cast<const char*>(&record), sizeof record));
    std::string trc(kTrcRecordSize, '\0');
    // A repeating ramp: byte 255 holds 255 and byte 256 starts again at 0.
    for (size_t i = 0; i < trc.size(); ++i) trc[i] = static_cast<char>(i & 0xFF);
    writeFile(root / "USB001" / "trc", trc);
}

int install(const Args& a)
{
    bool withPrnlink = false;
    // The arguments are checked before anything is written, so an unknown option leaves the folder
    // untouched.
    for (const auto& arg : a) {
        if (arg != "--prnlink") return 2;
        withPrnlink = true;
    }
    auto folder = ps::fs::toHostPath(kInstallFolder);
    if (!folder) return 1;
    fs::create_directories(*folder);
    for (auto [file, name] : {std::pair{SMCTL_STATUSWATCH, "StatusWatch.exe"}, {SMCTL_STATUSPOPUP, "StatusPopup.exe"}})
        if (copyInto(file, *folder, name)) std::printf("installed %s\n", name);
    // The language libraries are the maker's; whichever lie beside the programs go along.
    std::error_code ec;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(fs::path(SMCTL_STATUSWATCH).parent_path(), ec)) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 tests the start of the name. "StatusWatchtr.dll.so" passes both
        // tests, while "StatusWatch.exe" fails the second one and is not copied again here. The
        // copy stands last in the condition, so it is tried only for names that match.
        if (name.rfind("StatusWatch", 0) == 0 && name.ends_with(".dll.so") && copyInto(entry.path(), *folder, name))
            std::printf("installed %s\n", name.c_str());
    }
    // Written anew on each install, so changes made to the installed ini by hand are lost.
    writeFile(*folder / "StatusWatch.ini", kSampleIni);
    std::printf("installed StatusWatch.ini\n");
    if (withPrnlink) {
        // The library was asked for by option, so here a missing or failed copy ends the command
        // with 1, before any fixture is written.
        if (!copyInto(SMCTL_PRNLINK, *folder, "prnlink.dll.so")) return 1;
        writeSampleFixture(*folder / "prnlink");
        std::printf("installed prnlink.dll (fake) with fixtures in %s\n", (*folder / "prnlink").c_str());
    }
    return 0;
}

// Asks the running monitor to end (WM_SM_EXIT, posted).
int exitMonitor(const Args& a)
{
    if (!a.empty()) return 2;
    // The window is found by its class name; the null title matches any title.
    HWND monitor = FindWindowW(u"KRM7300StatusMonitor", nullptr);
    if (!monitor) {
        std::fprintf(stderr, "smctl: no status monitor runs\n");
        return 1;
    }
    // Posting returns as soon as the message is queued. Success therefore means that the request
    // was delivered to the queue, not that the monitor has ended.
    if (!PostMessageW(monitor, 1034, 0, 0)) {
        std::fprintf(stderr, "smctl: cannot post to the monitor (error %u)\n", GetLastError());
        return 1;
    }
    std::printf("exit posted\n");
    return 0;
}

int poll(const Args& a)
{
    int cycles = 1;
    for (size_t i = 0; i < a.size(); ++i) {
        // A "--cycles" without a value after it falls through to the usage error. atoi gives 0 for
        // text that is no number, and the check after the loop refuses that.
        if (a[i] == "--cycles" && i + 1 < a.size()) cycles = std::atoi(a[++i].c_str());
        else return 2;
    }
    if (cycles < 1) return 2;
    actAsInstalled();
    CThreadQueryStatus thread;
    // The poster takes ownership of the row and prints it in place of a window message. It is set
    // before InitInstance and the cycles, so rows posted by either are shown.
    thread.SetPoster([](std::unique_ptr<_ITEMDATA> row, LPARAM wanted) {
        // Must come before rowFields, which prints the description filled in here.
        GetStatusDesc(*row, loader());
        std::printf("post %ld %s port=%s %s\n", static_cast<long>(wanted), utf8(FieldText(row->printerName)).c_str(),
                    utf8(FieldText(row->port)).c_str(), rowFields(*row).c_str());
    });
    thread.InitInstance();
    // The cycles run one after another on this thread with no pause. They share one object, so
    // what it remembers from one cycle is there for the next.
    for (int i = 0; i < cycles; ++i) thread.OnRespSMQueryMSG();
    return 0;
}

int decode(const Args& a)
{
    if (a.empty()) return 2;
    std::string printer = "Printer";
    QueryState state;
    // Starts at 1 because a[0] is the record's file.
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] == "--printer" && i + 1 < a.size()) printer = a[++i];
        else if (a[i] == "--form" && i + 1 < a.size()) state.m_nJobOwnerForm = std::atoi(a[++i].c_str());
        else return 2;
    }
    std::ifstream in(a[0], std::ios::binary);
    PrinterDynamicStatus record;
    // A file shorter than the record is refused. In a longer one the bytes after the first record
    // are ignored.
    if (!in.read(reinterpret_cast<char*>(&record), sizeof record)) {
        std::fprintf(stderr, "smctl: %s does not hold a %zu-byte record\n", a[0].c_str(), sizeof record);
        return 1;
    }
    actAsInstalled();
    _ITEMDATA row{};
    SetField(row.printerName, ps::to_utf16(printer));
    // Parsing comes first because the description is then looked up from the parsed row. The state
    // is separate from the row and carries the CRC flag printed below.
    int result = ParseDynamicStatus(state, record, row);
    GetStatusDesc(row, loader());
    std::printf("result=%d crc=%s %s\n", result, state.m_bCrc ? "set" : "clear", rowFields(row).c_str());
    return 0;
}

// Each printer's section as a new pop-up's first refresh shows it, with the pop-up's language library.
int refresh(const Args& a)
{
    if (a.empty()) return 2;
    ps::process::setOwnProgramPath(std::u16string(kProgram));
    WCHAR language[260] = {};
    ChooseLanguageDll(language);
    // True when the chosen path contains this library's name; it is handed to FirstRefreshView for
    // each printer.
    const bool percentFirst = ps::wview(language).find(u"StatusWatchtr.dll") != std::u16string_view::npos;
    if (!gIds) {
        HMODULE library = LoadLibraryW(language);
        if (!library) {
            std::fprintf(stderr, "smctl: cannot load %s\n", utf8(ps::wview(language)).c_str());
            return 1;
        }
        // Has to happen before the first loader() text is fetched, so that string resources come
        // from the language library and not from this tool.
        AfxSetResourceHandle(library);
    }
    const std::u16string file = statusfile::ReaderStatusFilePath();
    for (const auto& name : a) {
        PopupView view = FirstRefreshView(file, ps::to_utf16(name), percentFirst, loader());
        std::string description = utf8(view.description);
        // Turns line feeds into a backslash and an "n", so each field stays on one output line. In
        // "a", line feed, "b" the feed is at 1; the search resumes at 3, behind the two characters
        // put in.
        for (size_t at = 0; (at = description.find('\n', at)) != std::string::npos; at += 2)
            description.replace(at, 1, "\\n");
        std::printf("printer=%s\ntitle=%s\ndescription=%s\npicture=%s\ntoner=%s\n", name.c_str(),
                    utf8(view.title).c_str(), description.c_str(),
                    view.picture == kKeepPicture ? "keep" : std::to_string(view.picture).c_str(),
                    utf8(view.tonerLine).c_str());
    }
    return 0;
}

int lang(const Args& a)
{
    if (a.empty()) return 2;
    ps::process::setOwnProgramPath(std::u16string(kProgram));
    for (const auto& text : a) {
        char* end = nullptr;
        // Base 0 accepts decimal and 0x forms, so "1055" and "0x41F" name the same language.
        unsigned long id = std::strtoul(text.c_str(), &end, 0);
        // Trailing characters are refused, and so are values above 0xFFFF, which the cast to the
        // 16-bit LANGID would cut. Paths for earlier arguments have been printed by then.
        if (!end || *end || id > 0xFFFF) return 2;
        ps::nls::setUserUiLanguage(static_cast<LANGID>(id));
        WCHAR path[260] = {};
        ChooseLanguageDll(path);
        std::printf("%s\n", utf8(ps::wview(path)).c_str());
    }
    return 0;
}

int addr(const Args& a)
{
    if (a.empty()) return 2;
    for (const auto& text : a) {
        char host[64] = {};
        // The host buffer is shown only when the call returns 1; any other result prints "-".
        bool found = MultiLanCom::GetHostIP(text.c_str(), host) == 1;
        std::printf("%s ip=%d usable=%d host=%s\n", text.c_str(), IsIPAddress(text.c_str()) ? 1 : 0,
                    IsUsableAddress(ps::to_utf16(text)) ? 1 : 0, found ? host : "-");
    }
    return 0;
}

int wsd(const Args& a)
{
    if (a.empty() || a.size() > 2) return 2;
    // Without a printer argument the lookup gets an empty printer name.
    std::u16string port = ps::to_utf16(a[0]), printer = a.size() == 2 ? ps::to_utf16(a[1]) : u"";
    std::u16string address = LookUpWsdAddress(port, printer);
    std::printf("%s\n", address.empty() ? "-" : utf8(address).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Names are looked up only where no packet leaves: literals, localhost, loopback addresses.
    ps::net::setResolver([](const std::string&) { return std::optional<std::string>(); });
    struct Command {
        const char* usage;
        std::function<int(const Args&)> run;
    };
    const std::map<std::string, Command> commands = {
        {"install", {"install [--prnlink]   (the status programs, StatusWatch.ini; the fake prnlink and its fixtures)", install}},
        {"poll", {"poll [--cycles N] [--ids]", poll}},
        {"exit", {"exit   (posts WM_SM_EXIT to the running monitor)", exitMonitor}},
        {"decode", {"decode RECORD [--printer NAME] [--form N] [--ids]", decode}},
        {"lang", {"lang LANGID...", lang}},
        {"refresh", {"refresh [--ids] NAME...   (what a new pop-up shows for each printer)", refresh}},
        {"addr", {"addr TEXT...", addr}},
        {"wsd", {"wsd PORT [PRINTER]", wsd}},
    };
    // With no command argc is 1, and min makes both ends of the range argv + 1, an empty list,
    // instead of starting past the end.
    Args args(argv + std::min(argc, 2), argv + argc);
    // The assignment inside the test sets gIds as a side effect whenever "--ids" is met, and its
    // value of true removes the argument. This must precede the dispatch, because the commands
    // would refuse "--ids" or take it for a printer name.
    std::erase_if(args, [](const std::string& arg) { return arg == "--ids" && (gIds = true); });
    auto it = argc >= 2 ? commands.find(argv[1]) : commands.end();
    int result = it == commands.end() ? 2 : it->second.run(args);
    // Commands return 2 for wrong arguments, and an unknown or absent command gives the same
    // value, so the usage list is printed from this one place.
    if (result == 2) {
        std::fprintf(stderr, "usage: smctl COMMAND ...\n");
        for (const auto& [name, command] : commands) std::fprintf(stderr, "  %s\n", command.usage);
    }
    return result;
}
