// "TwainSim.ds": a test data source that ScanBench loads into its own process. It serves pages from PNM
// files by memory transfer, answers the capabilities a scanner of the family answers, shows a window of the
// family's data-source class, writes "imgSaveSettings.dat" where ScanBench reads it, and works through a
// script (PRINTSUITE_TWAINSIM_SCRIPT, a host path) as the application asks. Every request it sees goes to
// the log PRINTSUITE_TWAINSIM_LOG names.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

#include "base/text.h"
#include "clock/time.h"
#include "common/family_ini.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "memory/global_memory.h"
#include "module/library.h"
#include "pnm.h"
#include "profile/profile.h"
#include "scanbench/save_settings.h"
#include "script.h"
#include "sync/event.h"
#include "twain/twain.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace twainsim {
namespace {

// Answers TWAIN requests that arrive at DS_Entry, which routes them by data group to the control
// or the image handler. One shared Source object holds the script, the current page and the open
// batch, and the handlers read and change it. Opening loads the script; enabling makes the window
// and posts a message to it, and handling that message starts the script. The script then runs
// until a page is loaded and announced, the application fetches the rows in blocks, and ending the
// transfer runs the script on to the next page. A failed request leaves a condition code for the
// status request to collect.
constexpr UINT kRunScript = WM_APP + 0x51;
constexpr UINT kSaveFolderMissing = 0xA41;
// 1048576 bytes, offered as the largest and the preferred transfer buffer until a maxbuf statement
// runs.
constexpr uint32_t kDefaultMaxBuf = 1 << 20;

// Closes the log when its unique_ptr is reset or destroyed. The pointer skips the deleter when it
// is null, so fclose does not see a null file.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The state of the one source in this process. Values set by script statements and values set by
// the application's requests meet here, so a change in one handler shows in the next request.
struct Source {
    TW_IDENTITY self{};
    TW_IDENTITY application{};
    std::vector<Statement> script;
    // Index of the next statement to run. While a statement is being worked through it already
    // points past it, which pagesAhead relies on.
    size_t cursor = 0;
    std::unique_ptr<FILE, FileCloser> log;
    // The whole settings block is kept between statements, so each set changes one field on top of
    // the earlier ones before the file is written again.
    std::vector<uint8_t> settings = std::vector<uint8_t>(scanbench::kSaveSettingsSize);
    std::u16string prefix;
    HWND window = nullptr;
    HWND parent = nullptr;
    bool enabled = false;
    uint32_t maxBuf = kDefaultMaxBuf;
    // Stored and answered back, but it does not limit the transfer: the script decides how many
    // pages come.
    TW_INT16 xferCount = -1;
    bool checkStatusOnce = false;
    bool refuseCallback = false;
    // Published by endBatch and read by the application through the capabilities 0x8125 and
    // 0x8126.
    uint32_t answer8125 = 0, answer8126 = 0;
    uint32_t cap8123 = 0;
    HANDLE duplexEvent = nullptr;
    // The page being transferred.
    bool havePage = false;
    imgwrite::PnmPage page;
    int dpi = 0;
    uint32_t rowsSent = 0;
    // Set by statements and held until a page loads; loadPage then moves them to the flags below,
    // which belong to the current page.
    bool failNext = false, cancelNext = false, oversizeNext = false;
    bool fail = false, cancel = false, oversize = false;
    bool batchOpen = false;
    // Counts the batches started. MSG_ENDXFER compares it before and after advancing to tell a
    // further page of the same batch from the first page of a new one.
    unsigned batch = 0;
    // The reason for the latest failure; DAT_STATUS hands it out and sets it back to success.
    TW_UINT16 condition = TWCC_SUCCESS;
};

Source& source()
{
    static Source s;
    return s;
}

// Does nothing while no log is open. Each line is flushed at once, so the lines before a crash
// statement are in the file when the process dies.
void logLine(const char* format, ...)
{
    Source& s = source();
    if (!s.log) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(s.log.get(), format, args);
    va_end(args);
    std::fputc('\n', s.log.get());
    std::fflush(s.log.get());
}

// The last product statement wins wherever it stands in the script. The script has to be loaded
// first, or the default name is given.
std::string productName()
{
    std::string name = "TwainSim Scanner";
    for (const auto& st : source().script)
        if (st.op == Statement::Product) name = st.text;
    return name;
}

// Copies at most 33 bytes into the zeroed 34-byte field, so a longer name is cut and the text
// still ends in a zero.
void copyName(char (&to)[34], const std::string& from)
{
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from.data(), std::min(from.size(), sizeof to - 1));
}

// The Id is carried over the reset because the source manager assigns it and knows the source by
// it.
void fillIdentity(TW_IDENTITY& identity)
{
    TW_UINT32 id = identity.Id;
    identity = {};
    identity.Id = id;
    identity.Version = {1, 0, TWLG_ENGLISH_USA, TWCY_USA, "1.0"};
    identity.ProtocolMajor = 2;
    identity.ProtocolMinor = 2;
    identity.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
    copyName(identity.Manufacturer, "printsuite");
    copyName(identity.ProductFamily, "TwainSim");
    copyName(identity.ProductName, productName());
}

// The old script is cleared first, so a missing or faulty file leaves an empty script behind
// rather than the former one.
bool loadScript()
{
    Source& s = source();
    s.script.clear();
    const char* path = std::getenv("PRINTSUITE_TWAINSIM_SCRIPT");
    if (!path) return true;   // no script: a source with nothing to scan
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    auto parsed = parseScript(text.str(), why);
    if (!parsed) {
        logLine("script error %s", why.c_str());
        return false;
    }
    s.script = std::move(*parsed);
    return true;
}

// Where ScanBench reads the settings: the user's application data, the family ini's [TWAIN] "Setting Path"
// and the file name.
std::optional<std::filesystem::path> settingsFile()
{
    WCHAR ini[260], appData[260], settingPath[260];
    common::GetIniFilePath(ini, 7);
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData) != 0) return std::nullopt;
    GetPrivateProfileStringW(u"TWAIN", u"Setting Path", u"", settingPath, 260, ini);
    // The parts are joined without separators, so "Setting Path" has to bring its own, as in
    // "\Family\Scan\".
    return ps::fs::toHostPath(std::u16string(appData) + settingPath + u"imgSaveSettings.dat");
}

// Replaces the file with the whole block. It runs on enabling and after each set statement, so the
// file follows the script; without a usable path nothing is written.
void writeSettings()
{
    auto file = settingsFile();
    if (!file) return;
    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    std::ofstream out(*file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(source().settings.data()), static_cast<std::streamsize>(source().settings.size()));
}

void notify(TW_UINT16 msg)
{
    Source& s = source();
    // The manager is the module that loaded us; it is found by its name like any loaded module.
    static DSMENTRYPROC entry = [] {
        HMODULE manager = GetModuleHandleW(u"TWAINDSM.dll");
        // Ordinal 1 is the manager's DSM_Entry. The lookup runs at the first notice and its
        // result, null included, serves the later ones.
        return manager ? reinterpret_cast<DSMENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(manager, MAKEINTRESOURCEA(1)))) : nullptr;
    }();
    // The result is logged but not acted on: the script goes on even when the manager is not
    // loaded and the notice counts as failed.
    TW_UINT16 rc = entry ? entry(&s.self, &s.application, DG_CONTROL, DAT_NULL, msg, nullptr) : TWRC_FAILURE;
    logLine("notify 0x%04x %u", msg, rc);
}

// Closes the batch and publishes its two answers together, so what the application reads
// afterwards belongs to the batch just ended.
void endBatch(uint32_t a8125, uint32_t a8126)
{
    Source& s = source();
    s.batchOpen = false;
    s.answer8125 = a8125;
    s.answer8126 = a8126;
}

// Makes the statement's file the current page. A file that does not parse is logged and gives
// false, and the caller goes on with the next statement.
bool loadPage(const Statement& st)
{
    Source& s = source();
    std::ifstream in(st.text, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    if (!in.good() && !in.eof()) why = "cannot read";
    if (!imgwrite::parsePnm(bytes, s.page, why)) {
        logLine("page error line %d: %s", st.line, why.c_str());
        return false;
    }
    s.dpi = static_cast<int>(st.number);
    s.rowsSent = 0;
    // The waiting flags are taken over after the page has parsed. With "fail", an unreadable page
    // and a good page in that order, the good page is the one that fails.
    s.fail = std::exchange(s.failNext, false);
    s.cancel = std::exchange(s.cancelNext, false);
    s.oversize = std::exchange(s.oversizeNext, false);
    s.havePage = true;
    return true;
}

// A faulty source's write through a null pointer. It must reach the processor, as it would in a source built
// without checks, so the sanitizer's own null check is left out here.
__attribute__((no_sanitize("null"))) void writeThroughNull()
{
    int* volatile nowhere = nullptr;
    *nowhere = 1;
}

// Keeps messages flowing while it waits, so the window can be minimised or activated meanwhile.
// The dispatched messages can reach windowProc in the middle of a script statement.
void pumpFor(DWORD milliseconds)
{
    DWORD start = GetTickCount();
    MSG msg;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 counts as 32
    // milliseconds.
    while (GetTickCount() - start < milliseconds) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

// Applies statements up to the next page, which becomes the page to transfer (a new batch starts with
// MSG_XFERREADY). True when a page was reached.
bool advance()
{
    Source& s = source();
    // Moving on gives up the current page, so a transfer request gets a sequence error until
    // another page has loaded.
    s.havePage = false;
    while (s.cursor < s.script.size()) {
        // The cursor moves before the statement acts. A hold or a notice can lead back into this
        // source, and the statement must not run a second time then.
        const Statement& st = s.script[s.cursor++];
        switch (st.op) {
        case Statement::Product:
        case Statement::RefuseCallback:
        case Statement::CheckStatus: break;   // read when the source opens
        case Statement::MaxBuf: s.maxBuf = static_cast<uint32_t>(st.number); break;
        case Statement::Set: {
            const auto* field = scanbench::findSaveSettingsField(st.name);
            if (!field || !scanbench::writeSaveSettingsField(s.settings, *field, ps::to_utf16(st.text)))
                logLine("set error line %d", st.line);
            writeSettings();
            break;
        }
        case Statement::Duplex:
            // A manual-reset event, created unsignalled at the first duplex statement. The handle
            // is kept so that the name goes on existing for the application to open.
            if (!s.duplexEvent) s.duplexEvent = CreateEventW(nullptr, TRUE, FALSE, u"Global\\manual_duplex");
            break;
        case Statement::Fail: s.failNext = true; break;
        case Statement::Cancel: s.cancelNext = true; break;
        case Statement::Oversize: s.oversizeNext = true; break;
        // The loop does not stop here: statements after the end run in the same call, and a page
        // among them opens the next batch.
        case Statement::End: endBatch(st.answer8125, st.answer8126); break;
        case Statement::Minimize:
            if (s.window) ShowWindow(s.window, SW_MINIMIZE);
            break;
        case Statement::Hold:
            pumpFor(static_cast<DWORD>(st.number));
            logLine("window iconic=%d foreground=%d", s.window && IsIconic(s.window) ? 1 : 0,
                    s.window && GetForegroundWindow() == s.window ? 1 : 0);
            break;
        case Statement::Crash: writeThroughNull(); break;
        case Statement::Close:
            // The batch is closed before the notice, so an application that reads the answers in
            // response finds 0 for both.
            if (s.batchOpen) endBatch(0, 0);
            notify(MSG_CLOSEDSREQ);
            break;
        case Statement::CloseOk: notify(MSG_CLOSEDSOK); break;
        case Statement::Page:
            // This leaves the switch, not the loop, so an unreadable page is passed over and the
            // script continues.
            if (!loadPage(st)) break;
            // MSG_XFERREADY is sent for the first page of a batch; later pages are made known
            // through the pending count. The page is loaded before the notice, so a request made
            // in response finds it.
            if (!s.batchOpen) {
                s.batchOpen = true;
                ++s.batch;
                notify(MSG_XFERREADY);
            }
            return true;
        }
    }
    return false;
}

// Pages still to come in the open batch after the current one.
TW_UINT16 pagesAhead()
{
    const Source& s = source();
    TW_UINT16 count = 0;
    for (size_t i = s.cursor; i < s.script.size(); ++i) {
        auto op = s.script[i].op;
        // With the cursor behind the first page, "page, fail, page, end, page" counts 2: the last
        // page lies in another batch. Pages are counted without being opened, so one that later
        // fails to load is included.
        if (op == Statement::End || op == Statement::Close || op == Statement::CloseOk) break;
        if (op == Statement::Page) ++count;
    }
    return count;
}

// The rest of the batch is dropped: its pages are skipped up to the batch's end, which is applied, and the
// script goes on from there.
void dropBatch()
{
    Source& s = source();
    s.havePage = false;
    while (s.cursor < s.script.size()) {
        // The statement is looked at without being consumed, because a close has to stay in place
        // for the next run of the script.
        const Statement& st = s.script[s.cursor];
        if (st.op == Statement::End) {
            endBatch(st.answer8125, st.answer8126);
            ++s.cursor;
            break;
        }
        if (st.op == Statement::Close || st.op == Statement::CloseOk) break;
        ++s.cursor;
    }
    // Reached with the batch still open when a close or the script's end came before an end
    // statement. After an end statement the batch is already closed, so its answers are not
    // overwritten with 0.
    if (s.batchOpen) endBatch(0, 0);
    // Posted rather than called, so the request or message being handled returns before the script
    // goes on.
    if (s.window) PostMessageW(s.window, kRunScript, 0, 0);
}

LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    logLine("msg %u %llu", message, static_cast<unsigned long long>(wParam));
    if (message == kRunScript) {
        // The message may arrive after the source was disabled or while a batch is under way.
        // Running the script then would drop the current page, so the message is ignored.
        if (source().enabled && !source().batchOpen) advance();
        return 0;
    }
    // The application's report that the save folder does not exist: the user would be told and the batch
    // given up, so the script goes on after it.
    if (message == kSaveFolderMissing && wParam == 10) {
        dropBatch();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Creates the window under the application's parent window, with a class name built from the ini's
// file prefix. The prefix is read on opening, so the source must be open first.
bool makeWindow()
{
    Source& s = source();
    std::u16string className = s.prefix + u"UIFLAG";
    WNDCLASSW wc{};
    // The class outlives the window, so a later enable in the same process finds it registered and
    // skips the registration, which would fail for a name already taken.
    if (!GetClassInfoW(nullptr, className.c_str(), &wc)) {
        wc = {};
        wc.lpfnWndProc = windowProc;
        wc.lpszClassName = className.c_str();
        if (!RegisterClassW(&wc)) return false;
    }
    s.window = CreateWindowExW(0, className.c_str(), u"TwainSim", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300,
                               s.parent, nullptr, nullptr, nullptr);
    return s.window != nullptr;
}

// Records the reason and returns the failure code in one step, so that a following DAT_STATUS
// request can tell why.
TW_UINT16 failWith(TW_UINT16 condition)
{
    source().condition = condition;
    return TWRC_FAILURE;
}

// Reads or sets a capability through a one-value container. The transfer count and 0x8123 can be
// set; the batch answers 0x8125 and 0x8126 can be read but not set.
TW_UINT16 capability(TW_UINT16 msg, TW_CAPABILITY* cap)
{
    Source& s = source();
    if (!cap) return failWith(TWCC_BADVALUE);
    if (msg == MSG_GET || msg == MSG_GETCURRENT) {
        TW_UINT16 type = TWTY_INT32;
        uint32_t value = 0;
        switch (cap->Cap) {
        // The 16-bit value goes into the low half of the 32-bit item: -1 is stored as 0x0000FFFF,
        // without sign extension.
        case CAP_XFERCOUNT: type = TWTY_INT16; value = static_cast<uint16_t>(s.xferCount); break;
        case 0x8123: type = TWTY_BOOL; value = s.cap8123; break;
        case 0x8125: value = s.answer8125; break;
        case 0x8126: value = s.answer8126; break;
        default: return failWith(TWCC_CAPUNSUPPORTED);
        }
        // A new block is made for each answer. Its handle passes to the application, which under
        // TWAIN's rules frees it.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TW_ONEVALUE));
        auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(block));
        one->ItemType = type;
        one->Item = value;
        GlobalUnlock(block);
        cap->ConType = TWON_ONEVALUE;
        cap->hContainer = block;
        logLine("cap get 0x%04x %u", cap->Cap, value);
        return TWRC_SUCCESS;
    }
    if (msg != MSG_SET) return failWith(TWCC_BADPROTOCOL);
    if (cap->ConType != TWON_ONEVALUE || !cap->hContainer) return failWith(TWCC_BADVALUE);
    auto* one = static_cast<const TW_ONEVALUE*>(GlobalLock(cap->hContainer));
    if (!one) return failWith(TWCC_BADVALUE);
    TW_ONEVALUE value = *one;
    GlobalUnlock(cap->hContainer);
    // Undoes the 16-bit packing: an INT16 item of 0x0000FFFF becomes -1 here, where taking it as
    // it stands would log 65535.
    uint32_t item = value.ItemType == TWTY_INT16 ? static_cast<uint32_t>(static_cast<int16_t>(value.Item))
                                                 : value.Item;
    logLine("cap 0x%04x %d type=%u", cap->Cap, static_cast<int32_t>(item), value.ItemType);
    switch (cap->Cap) {
    case CAP_XFERCOUNT:
        // The first set is answered with TWRC_CHECKSTATUS and leaves the stored count as it was;
        // the next one takes effect.
        if (s.checkStatusOnce) {
            s.checkStatusOnce = false;
            return TWRC_CHECKSTATUS;
        }
        s.xferCount = static_cast<TW_INT16>(item);
        return TWRC_SUCCESS;
    case 0x8123: s.cap8123 = item; return TWRC_SUCCESS;
    default: return failWith(TWCC_CAPUNSUPPORTED);
    }
}

// Hands out the next block of the current page as whole rows, and answers TWRC_XFERDONE with the
// block that completes the page. Call it again until then; rowsSent remembers the place.
TW_UINT16 memoryTransfer(TW_IMAGEMEMXFER* xfer)
{
    Source& s = source();
    if (!s.havePage || !xfer || !xfer->Memory.TheMem) return failWith(TWCC_SEQERROR);
    const uint32_t stride = s.page.lineBytes();
    const uint32_t length = xfer->Memory.Length;
    TW_UINT16 rc = TWRC_SUCCESS;
    uint32_t rows = 0;
    if (s.fail || s.cancel) {
        // Failure wins when both flags are set. No row is copied and the flags stay up, so a
        // repeated request for this page ends the same way.
        rc = s.fail ? TWRC_FAILURE : TWRC_CANCEL;
        if (s.fail) s.condition = TWCC_OPERATIONERROR;
    } else {
        // With 100 bytes a row, a 1050-byte buffer and 15 rows left, 10 rows go out now and 5 in
        // the next call, which completes the page.
        rows = std::min<uint32_t>(length / stride, static_cast<uint32_t>(s.page.height) - s.rowsSent);
        // The buffer is smaller than one row, or the page has already been sent in full.
        if (rows == 0) return failWith(TWCC_LOWMEMORY);
        std::memcpy(xfer->Memory.TheMem, s.page.rows.data() + size_t{s.rowsSent} * stride, size_t{rows} * stride);
        s.rowsSent += rows;
        rc = s.rowsSent == static_cast<uint32_t>(s.page.height) ? TWRC_XFERDONE : TWRC_SUCCESS;
    }
    xfer->Compression = 0;
    xfer->BytesPerRow = stride;
    xfer->Columns = static_cast<TW_UINT32>(s.page.width);
    xfer->Rows = rows;
    xfer->XOffset = 0;
    // rowsSent already includes this block, so its first row is found by subtracting: 0 for the
    // first block of 10 rows, then 10 for the second.
    xfer->YOffset = s.rowsSent - rows;
    xfer->BytesWritten = rows * stride;
    if (s.oversize) {
        // A faulty source's claim: more rows than the buffer holds (the bytes themselves stay inside it).
        xfer->Rows = length / stride + 1;
        // One block per page makes the claim. With 1050 bytes and 100 a row it reports 11 rows,
        // while BytesWritten keeps the size really copied.
        s.oversize = false;
    }
    logLine("memxfer %u %u %u %u", length, xfer->Rows, stride, rc);
    return rc;
}

TW_UINT16 pending(TW_UINT16 msg, TW_PENDINGXFERS* pendingXfers)
{
    Source& s = source();
    if (!pendingXfers) return failWith(TWCC_BADVALUE);
    pendingXfers->EOJ = 0;
    if (msg == MSG_GET) {
        // Counts the current page itself as well as those ahead: with two more pages before the
        // batch's end the answer is 3.
        pendingXfers->Count = s.havePage ? static_cast<TW_UINT16>(1 + pagesAhead()) : 0;
        return TWRC_SUCCESS;
    }
    if (msg == MSG_ENDXFER) {
        // advance may open a new batch, so the number is noted before the call.
        unsigned batch = s.batch;
        bool reached = advance();
        // A page in a new batch gives a count of 0, which ends the old batch for the application;
        // the new one was announced by its own MSG_XFERREADY. For "page, page, end, page" the
        // first two calls give 1 and then 0.
        if (reached && batch == s.batch) {
            pendingXfers->Count = static_cast<TW_UINT16>(1 + pagesAhead());
        } else {
            pendingXfers->Count = 0;
            // The script ran out without an end statement, so the batch is closed here with both
            // answers 0.
            if (!reached && s.batchOpen) endBatch(0, 0);
        }
        return TWRC_SUCCESS;
    }
    if (msg == MSG_RESET) {
        dropBatch();
        pendingXfers->Count = 0;
        return TWRC_SUCCESS;
    }
    return failWith(TWCC_BADPROTOCOL);
}

// Handles the requests about the source itself: identity, opening, enabling, capabilities and
// status. The expected order is open, enable, disable, close; enabling twice or disabling while
// not enabled is a sequence error.
TW_UINT16 control(TW_IDENTITY* origin, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    Source& s = source();
    switch (dat) {
    case DAT_IDENTITY:
        if (msg == MSG_GET) {
            if (!data) return failWith(TWCC_BADVALUE);
            // The script is loaded for its product name. A failure is passed over here, and the
            // source then identifies itself by the default name.
            loadScript();
            fillIdentity(*static_cast<TW_IDENTITY*>(data));
            return TWRC_SUCCESS;
        }
        if (msg == MSG_OPENDS) {
            // The log is opened before the script is loaded, so that a script error can be written
            // to it.
            if (const char* path = std::getenv("PRINTSUITE_TWAINSIM_LOG")) s.log.reset(std::fopen(path, "a"));
            if (!loadScript()) return failWith(TWCC_OPERATIONERROR);
            s.application = *origin;
            s.self = *static_cast<TW_IDENTITY*>(data);
            fillIdentity(s.self);
            s.cursor = 0;
            // These two statements count wherever they stand, since the requests they affect can
            // come before the script starts to run.
            s.refuseCallback = std::any_of(s.script.begin(), s.script.end(),
                                           [](const Statement& st) { return st.op == Statement::RefuseCallback; });
            s.checkStatusOnce = std::any_of(s.script.begin(), s.script.end(),
                                            [](const Statement& st) { return st.op == Statement::CheckStatus; });
            WCHAR ini[260], prefix[64];
            common::GetIniFilePath(ini, 7);
            GetPrivateProfileStringW(u"TWAIN", u"File Prefix", u"", prefix, 64, ini);
            s.prefix = prefix;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDS) {
            if (s.window) DestroyWindow(s.window);
            s.window = nullptr;
            s.enabled = false;
            // The log closes after the window is destroyed, so the window's last messages are
            // still written. The close request's own triplet line comes too late and is dropped.
            s.log.reset();
            return TWRC_SUCCESS;
        }
        return failWith(TWCC_BADPROTOCOL);
    case DAT_CAPABILITY: return capability(msg, static_cast<TW_CAPABILITY*>(data));
    case DAT_CALLBACK:
        if (msg != MSG_REGISTER_CALLBACK) return failWith(TWCC_BADPROTOCOL);
        return s.refuseCallback ? failWith(TWCC_BADPROTOCOL) : TWRC_SUCCESS;
    case DAT_USERINTERFACE: {
        auto* ui = static_cast<TW_USERINTERFACE*>(data);
        if (msg == MSG_ENABLEDS) {
            if (s.enabled || !ui) return failWith(TWCC_SEQERROR);
            s.parent = static_cast<HWND>(ui->hParent);
            if (!makeWindow()) return failWith(TWCC_BUMMER);
            // The settings file is written before the script starts, so it is there even for a
            // script without a set statement.
            writeSettings();
            s.enabled = true;
            ui->ModalUI = 0;
            // Posted, so the script starts when the application next handles messages and
            // MSG_XFERREADY does not arrive inside the enable request.
            PostMessageW(s.window, kRunScript, 0, 0);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_DISABLEDS) {
            if (!s.enabled) return failWith(TWCC_SEQERROR);
            // The window stays until the source is closed. A script message handled while disabled
            // has no effect, and enabling again goes on from the cursor.
            s.enabled = false;
            return TWRC_SUCCESS;
        }
        return failWith(TWCC_BADPROTOCOL);
    }
    case DAT_SETUPMEMXFER: {
        if (msg != MSG_GET || !data) return failWith(TWCC_BADPROTOCOL);
        *static_cast<TW_SETUPMEMXFER*>(data) = {1, s.maxBuf, s.maxBuf};
        return TWRC_SUCCESS;
    }
    case DAT_PENDINGXFERS: return pending(msg, static_cast<TW_PENDINGXFERS*>(data));
    case DAT_STATUS:
        if (msg != MSG_GET || !data) return failWith(TWCC_BADPROTOCOL);
        *static_cast<TW_STATUS*>(data) = {s.condition, 0};
        // Reading the condition clears it, so a failure is reported once.
        s.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    default: return failWith(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 image(TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    Source& s = source();
    if (msg != MSG_GET || !data) return failWith(TWCC_BADPROTOCOL);
    if (dat == DAT_IMAGEINFO) {
        if (!s.havePage) return failWith(TWCC_SEQERROR);
        TW_IMAGEINFO info{};
        // The parser limits the resolution to 32767, so the cast keeps its value; the fraction
        // part is 0.
        info.XResolution = {static_cast<TW_INT16>(s.dpi), 0};
        info.YResolution = info.XResolution;
        info.ImageWidth = s.page.width;
        info.ImageLength = s.page.height;
        info.SamplesPerPixel = s.page.bits == 24 ? 3 : 1;
        // A 24-bit page has three samples of 8 bits, a gray page one of 8 and a black-and-white
        // page one of 1.
        for (int i = 0; i < info.SamplesPerPixel; ++i) info.BitsPerSample[i] = static_cast<TW_INT16>(s.page.bits == 1 ? 1 : 8);
        info.BitsPerPixel = static_cast<TW_INT16>(s.page.bits);
        info.PixelType = s.page.bits == 24 ? 2 : s.page.bits == 8 ? 1 : 0;   // TWPT_RGB, TWPT_GRAY, TWPT_BW
        *static_cast<TW_IMAGEINFO*>(data) = info;
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IMAGEMEMXFER) return memoryTransfer(static_cast<TW_IMAGEMEMXFER*>(data));
    return failWith(TWCC_BADPROTOCOL);
}

}  // namespace
}  // namespace twainsim

// The entry point the source manager calls for each request. The group is taken from the low 16
// bits, so flags above them do not disturb the routing.
extern "C" [[gnu::visibility("default")]] TW_UINT16 DS_Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat,
                                                             TW_UINT16 msg, TW_MEMREF data)
{
    using namespace twainsim;
    TW_UINT16 rc = (dg & 0xFFFF) == DG_CONTROL ? control(origin, dat, msg, data)
                   : (dg & 0xFFFF) == DG_IMAGE ? image(dat, msg, data)
                                               : failWith(TWCC_BADPROTOCOL);
    // Memory transfers are left out because memoryTransfer writes a line of its own with the
    // sizes.
    if (dat != DAT_IMAGEMEMXFER) logLine("triplet %u 0x%04x 0x%04x %u", dg & 0xFFFF, dat, msg, rc);
    return rc;
}
