// "TWAINDSM.dll": a small TWAIN data source manager. It lists the sources installed as "*.ds" modules under
// "C:\Windows\twain_32", opens one of them at a time for the one application that opened it, routes every
// triplet but its own to that source, and hands the source's notifications to the application's registered
// callback on the thread that registered it, through a hidden window of its own there.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/text.h"
#include "fs/paths.h"
#include "module/library.h"
#include "module/ordinals.h"
#include "twain/twain.h"
#include "ui/common_dialogs.h"
#include "ui/message_queue.h"
#include "ui/window.h"

namespace {

// DSM_Entry is the single way in, for the application and for the source. Requests without a
// destination go to the manager, which must be opened first and then opens a source; requests
// naming that source go straight to its entry. A notification from the source is posted to the
// hidden window, whose procedure calls the application's callback. All of this shares one Manager,
// and a failure leaves its reason there until the status is read.
constexpr UINT kNotify = WM_APP + 0x2A;   // wParam: the source's message
constexpr const WCHAR* kNotifyClass = u"PsTwainDsmNotify";
// Sources are numbered from the next value up, so an origin's id tells the application and a
// source apart.
constexpr TW_UINT32 kApplicationId = 1;

struct InstalledSource {
    std::u16string path;   // the module's Windows name
    TW_IDENTITY identity{};
};

// After loadSource, module and entry are either both set or both null. Whoever holds a loaded one
// has to free the module.
struct OpenSource {
    HMODULE module = nullptr;
    DSENTRYPROC entry = nullptr;
    TW_IDENTITY identity{};
};

struct Manager {
    std::mutex lock;   // guards the notification path, which a source may take from any thread
    bool open = false;
    HWND parent = nullptr;
    TW_IDENTITY application{};
    std::vector<InstalledSource> sources;
    size_t cursor = 0;
    OpenSource source;
    TWAINCALLBACKPROC callback = nullptr;
    HWND notifyWindow = nullptr;
    TW_UINT16 condition = TWCC_SUCCESS;
};

Manager& manager()
{
    static Manager m;
    return m;
}

// Records the reason and returns the general failure code; the caller fetches the reason with a
// DAT_STATUS request. It takes no lock, so it can be called with the manager's lock held.
TW_UINT16 fail(TW_UINT16 condition)
{
    manager().condition = condition;
    return TWRC_FAILURE;
}

// Only the text is folded to lower case, so the tail must be given in lower case: "SCAN.DS.SO"
// matches ".ds.so".
bool endsWithNoCase(const std::string& text, std::string_view tail)
{
    if (text.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), text.end() - tail.size(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// Loads a source module and binds its entry; null entry when it is no source.
OpenSource loadSource(const std::u16string& path)
{
    OpenSource s;
    s.module = LoadLibraryW(path.c_str());
    if (!s.module) return s;
    s.entry = reinterpret_cast<DSENTRYPROC>(reinterpret_cast<void*>(GetProcAddress(s.module, "DS_Entry")));
    if (!s.entry) {
        FreeLibrary(s.module);
        s.module = nullptr;
    }
    return s;
}

// Every "*.ds" module below the TWAIN folder, in path order, with the identity it reports.
std::vector<InstalledSource> findSources(TW_IDENTITY& application)
{
    std::vector<InstalledSource> found;
    auto folder = ps::fs::toHostPath(u"C:\\Windows\\twain_32");
    std::error_code ec;
    // Without the folder the list is empty, and the manager can still be opened.
    if (!folder || !std::filesystem::is_directory(*folder, ec)) return found;
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(*folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && endsWithNoCase(it->path().filename().string(), ".ds.so"))
            files.push_back(it->path());
    // Directory order isn't fixed. Sorting keeps the ids stable for the same set of files, and
    // with them the default source, which is the first in the list.
    std::sort(files.begin(), files.end());
    TW_UINT32 nextId = kApplicationId + 1;
    for (const auto& file : files) {
        std::u16string windows = ps::fs::toWindowsPath(file);
        // "scan.ds.so" becomes "scan.ds".
        windows.resize(windows.size() - 3);   // the loader adds ".so" again
        OpenSource s = loadSource(windows);
        if (!s.entry) continue;
        InstalledSource installed{windows, {}};
        // Each module is loaded just long enough to report its identity. One that refuses is left
        // out and uses up no id.
        if (s.entry(&application, DG_CONTROL, DAT_IDENTITY, MSG_GET, &installed.identity) == TWRC_SUCCESS) {
            installed.identity.Id = nextId++;
            found.push_back(installed);
        }
        FreeLibrary(s.module);
    }
    return found;
}

LRESULT notifyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kNotify) return DefWindowProcW(hwnd, message, wParam, lParam);
    Manager& m = manager();
    // The callback is called without the manager's lock, so it can make requests that take the
    // lock, such as closing the source.
    TWAINCALLBACKPROC callback = m.callback;
    if (callback) callback(&m.source.identity, &m.application, DG_CONTROL, DAT_NULL, static_cast<TW_UINT16>(wParam),
                           nullptr);
    return 0;
}

// Must run on the thread that is to receive the callbacks, since a window's messages go to the
// thread that created it. The class is registered once; if that failed, later calls return null
// too.
HWND makeNotifyWindow()
{
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = notifyProc;
        wc.lpszClassName = kNotifyClass;
        return RegisterClassW(&wc);
    }();
    if (!atom) return nullptr;
    return CreateWindowExW(0, kNotifyClass, u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

void dropCallback(Manager& m)
{
    // Under the lock, so that notification can't post to the window while it is being taken down.
    std::lock_guard guard(m.lock);
    m.callback = nullptr;
    if (m.notifyWindow) DestroyWindow(m.notifyWindow);
    m.notifyWindow = nullptr;
}

// The order matters: the source is told to close while its code is still loaded, then the callback
// goes, then the module. The lock isn't held during the entry call, because the source may send a
// notification from inside it. With no source open this does nothing, so closing the manager can
// call it regardless.
void closeSource(Manager& m)
{
    if (!m.source.module) return;
    m.source.entry(&m.application, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &m.source.identity);
    dropCallback(m);
    FreeLibrary(m.source.module);
    m.source = {};
}

// A nonzero id decides alone; with id 0 the product name is compared. If both are blank, the first
// source is the default. The result points into the manager's list and is good until that list
// changes.
const InstalledSource* sourceFor(const Manager& m, const TW_IDENTITY& wanted)
{
    for (const auto& s : m.sources)
        if (wanted.Id != 0 ? s.identity.Id == wanted.Id
                           : std::strncmp(s.identity.ProductName, wanted.ProductName, sizeof wanted.ProductName) == 0)
            return &s;
    if (wanted.Id == 0 && wanted.ProductName[0] == '\0' && !m.sources.empty()) return &m.sources.front();
    return nullptr;
}

TW_UINT16 identityRequest(Manager& m, TW_UINT16 msg, TW_IDENTITY* identity)
{
    if (!identity) return fail(TWCC_BADVALUE);
    switch (msg) {
    case MSG_GETFIRST:
        m.cursor = 0;
        [[fallthrough]];
    case MSG_GETNEXT:
        // Running out of sources is a normal end, so no failure reason is recorded.
        if (m.cursor >= m.sources.size()) return TWRC_ENDOFLIST;
        *identity = m.sources[m.cursor++].identity;
        return TWRC_SUCCESS;
    case MSG_GETDEFAULT:
        if (m.sources.empty()) return fail(TWCC_NODS);
        *identity = m.sources.front().identity;
        return TWRC_SUCCESS;
    case MSG_USERSELECT: {
        // The chooser's answer is a product name from the dialog answer queue; anything else cancels.
        auto answer = ps::ui::common_dialog::takeAnswer();
        if (!answer) return TWRC_CANCEL;
        std::string name = ps::to_utf8(*answer);
        for (const auto& s : m.sources)
            if (name == s.identity.ProductName) {
                *identity = s.identity;
                return TWRC_SUCCESS;
            }
        return TWRC_CANCEL;
    }
    case MSG_OPENDS: {
        if (m.source.module) return fail(TWCC_SEQERROR);   // one source at a time
        const InstalledSource* installed = sourceFor(m, *identity);
        if (!installed) return fail(TWCC_NODS);
        OpenSource s = loadSource(installed->path);
        if (!s.entry) return fail(TWCC_NODS);
        s.identity = installed->identity;
        // The source gets the identity with the id assigned by the manager and may change it; that
        // same copy is kept and returned to the application.
        TW_UINT16 rc = s.entry(&m.application, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &s.identity);
        if (rc != TWRC_SUCCESS) {
            FreeLibrary(s.module);
            return fail(TWCC_OPERATIONERROR);
        }
        // Stored only after the source has agreed to open, so closeSource never meets one that
        // refused.
        m.source = s;
        *identity = s.identity;
        return TWRC_SUCCESS;
    }
    case MSG_CLOSEDS:
        if (!m.source.module) return fail(TWCC_SEQERROR);
        closeSource(m);
        return TWRC_SUCCESS;
    default: return fail(TWCC_BADPROTOCOL);
    }
}

TW_UINT16 managerRequest(Manager& m, TW_IDENTITY* origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (dg != DG_CONTROL) return fail(TWCC_BADPROTOCOL);
    if (dat == DAT_PARENT) {
        if (msg == MSG_OPENDSM) {
            if (m.open) return fail(TWCC_SEQERROR);
            m.parent = data ? *static_cast<HWND*>(data) : nullptr;
            m.application = *origin;
            // The id goes into both the caller's record and the kept copy, before findSources
            // shows that copy to the sources.
            origin->Id = m.application.Id = kApplicationId;
            m.sources = findSources(m.application);
            m.cursor = 0;
            m.open = true;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            if (!m.open) return fail(TWCC_SEQERROR);
            closeSource(m);
            m.open = false;
            m.sources.clear();
            return TWRC_SUCCESS;
        }
        return fail(TWCC_BADPROTOCOL);
    }
    // Answered before the check for an open manager, so the reason for a failed open can be read
    // as well. Reading resets it: a second request gives TWCC_SUCCESS.
    if (dat == DAT_STATUS && msg == MSG_GET && data) {
        auto* status = static_cast<TW_STATUS*>(data);
        *status = {m.condition, 0};
        m.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (!m.open) return fail(TWCC_SEQERROR);
    if (dat == DAT_IDENTITY) return identityRequest(m, msg, static_cast<TW_IDENTITY*>(data));
    return fail(TWCC_BADPROTOCOL);
}

// A source's notification: handed to the registered callback through the notify window's queue, so the
// application sees it on its own thread once the source's current request has returned.
TW_UINT16 notification(Manager& m, TW_UINT16 msg)
{
    // Keeps the window and callback in place between the check and the post, as the source may
    // call from any thread.
    std::lock_guard guard(m.lock);
    if (!m.notifyWindow || !m.callback) return fail(TWCC_SEQERROR);
    return PostMessageW(m.notifyWindow, kNotify, msg, 0) ? TWRC_SUCCESS : fail(TWCC_BUMMER);
}

}  // namespace

extern "C" [[gnu::visibility("default")]] TW_UINT16 DSM_Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg,
                                                              TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    Manager& m = manager();
    if (!origin) return fail(TWCC_BADVALUE);
    // Tested before the destination, because a source's notification would otherwise be routed as
    // a request from the application.
    if (m.source.module && origin->Id == m.source.identity.Id && dat == DAT_NULL) return notification(m, msg);
    if (!dest) return managerRequest(m, origin, dg, dat, msg, data);
    if (!m.open || !m.source.module || dest->Id != m.source.identity.Id) return fail(TWCC_BADDEST);
    TW_UINT16 rc = m.source.entry(origin, dg, dat, msg, data);
    // The source sees the registration first, and the manager takes over the callback only if the
    // source accepted it.
    if (dat == DAT_CALLBACK && msg == MSG_REGISTER_CALLBACK && rc == TWRC_SUCCESS && data) {
        std::lock_guard guard(m.lock);
        m.callback = reinterpret_cast<TWAINCALLBACKPROC>(static_cast<TW_CALLBACK*>(data)->CallBackProc);
        // Created here, on the registering thread. A second registration replaces the callback but
        // keeps the existing window.
        if (!m.notifyWindow) m.notifyWindow = makeNotifyWindow();
    }
    return rc;
}

extern "C" {
// The explicit extern is needed because a const object at this level is otherwise local to its
// source file in C++. The null name ends the table.
[[gnu::visibility("default")]] extern const PsOrdinalExport PsOrdinalExports[] = {{1, "DSM_Entry"}, {0, nullptr}};
}
