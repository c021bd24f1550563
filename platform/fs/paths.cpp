// The path layer: Windows names to host paths inside the sandbox root and back.
#include "fs/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "sysinfo/sysinfo.h"
#include "base/case_map.h"

namespace stdfs = std::filesystem;

namespace ps::fs {

namespace {

// A symbolic-link chain longer than this is a loop (the host gives up at the same depth).
constexpr int kMaxLinkHops = 40;

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool isDriveLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

char16_t upperDrive(char16_t c) { return c >= u'a' ? static_cast<char16_t>(c - 32) : c; }

// Characters the platform never allows in a file name component (wildcards and ':' included: a
// stream name would otherwise reach the host as part of a file name).
bool validComponent(std::u16string_view name)
{
    for (char16_t c : name) {
        if (c < 0x20) return false;
        switch (c) {
        case u'<': case u'>': case u':': case u'"': case u'|': case u'?': case u'*': return false;
        default: break;
        }
    }
    return true;
}

std::optional<std::u16string> refuse(DWORD code, DWORD* error)
{
    if (error) *error = code;
    SetLastError(code);
    return std::nullopt;
}

// ---- root ------------------------------------------------------------------------------------------

std::string configuredRoot()
{
    if (const char* r = std::getenv("PRINTSUITE_ROOT"); r && *r) return r;
    std::string data;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
        data = x;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(geteuid());
            home = pw ? pw->pw_dir : "/tmp";
        }
        data = std::string(home) + "/.local/share";
    }
    return data + "/printsuite/root";
}

struct RootState {
    std::mutex lock;
    std::string configured;  // the setting the cached root was made from
    stdfs::path canonical;   // real path of the root, no symbolic link in it
    uint64_t epoch = 0;      // counts the roots this process has used
};

RootState& rootState()
{
    static auto* s = new RootState;  // never destroyed: static destructors may still use paths
    return *s;
}

// ---- current folder --------------------------------------------------------------------------------

struct CurrentFolder {
    std::mutex lock;
    std::u16string path;  // empty until first use
};

CurrentFolder& currentFolder()
{
    static auto* c = new CurrentFolder;
    return *c;
}

// ---- textual normalisation -------------------------------------------------------------------------

struct WindowsName {
    char16_t drive = u'C';
    std::vector<std::u16string> components;
    bool trailingSeparator = false;
};

void splitInto(std::u16string_view text, std::vector<std::u16string>& out)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && !isSeparator(text[j])) ++j;
        if (j > i) out.emplace_back(text.substr(i, j - i));
        i = j + 1;
    }
}

std::optional<WindowsName> parse(std::u16string_view path, DWORD* error)
{
    auto fail = [&](DWORD code) -> std::optional<WindowsName> {
        refuse(code, error);
        return std::nullopt;
    };
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND);
    if (path.find(u'\0') != std::u16string_view::npos) return fail(ERROR_INVALID_NAME);

    // "\\?\X:\..." is the long-name form of "X:\...". Every other name starting with two separators is
    // a UNC share or a device, neither of which lives in the root yet.
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        if (path.size() >= 4 && path[2] == u'?' && isSeparator(path[3])) {
            path.remove_prefix(4);
            if (path.size() < 2 || !isDriveLetter(path[0]) || path[1] != u':') return fail(ERROR_ACCESS_DENIED);
        } else {
            return fail(ERROR_ACCESS_DENIED);
        }
    }

    std::u16string base;
    WindowsName name;
    std::u16string_view rest = path;
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == u':') {
        name.drive = upperDrive(path[0]);
        rest = path.substr(2);
        // "X:name" is relative to the current folder when it is on drive X, else to X's root.
        if (rest.empty() || !isSeparator(rest[0])) {
            std::u16string cwd = currentDirectory();
            if (cwd[0] == name.drive) base = std::move(cwd);
        }
    } else {
        std::u16string cwd = currentDirectory();
        name.drive = cwd[0];
        if (!isSeparator(path[0])) base = std::move(cwd);
    }

    std::vector<std::u16string> raw;
    if (!base.empty()) splitInto(std::u16string_view(base).substr(2), raw);
    splitInto(rest, raw);
    name.trailingSeparator = !rest.empty() && isSeparator(rest.back());

    for (auto& c : raw) {
        if (c == u".") continue;
        if (c == u"..") {
            if (name.components.empty()) return fail(ERROR_ACCESS_DENIED);
            name.components.pop_back();
            continue;
        }
        if (!validComponent(c)) return fail(ERROR_INVALID_NAME);
        name.components.push_back(std::move(c));
    }
    if (name.components.empty()) name.trailingSeparator = false;
    return name;
}

std::u16string format(const WindowsName& name)
{
    std::u16string out{name.drive, u':', u'\\'};
    for (size_t i = 0; i < name.components.size(); ++i) {
        if (i) out.push_back(u'\\');
        out += name.components[i];
    }
    if (name.trailingSeparator) out.push_back(u'\\');
    return out;
}

// ---- host lookup -----------------------------------------------------------------------------------

bool isDriveFolderName(const std::string& s) { return s.size() == 1 && s[0] >= 'a' && s[0] <= 'z'; }

// One entry of a folder as found on disk, and whether it is a symbolic link (nullopt: not known yet).
struct FoundEntry {
    std::string name;
    std::optional<bool> link;
};

// The entry of `folder` that `name` denotes: the exact spelling if present, else the first
// case-insensitive match in byte order (so the choice among case variants is stable), else nothing.
std::optional<FoundEntry> lookupEntry(const stdfs::path& folder, const std::string& name)
{
    struct stat st;
    if (::lstat((folder / name).c_str(), &st) == 0) return FoundEntry{name, S_ISLNK(st.st_mode)};
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::u16string wanted = to_utf16(name);
    std::optional<FoundEntry> best;
    while (const dirent* e = ::readdir(dir)) {
        std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (equalNoCase(to_utf16(entry), wanted) && (!best || entry < best->name)) {
            best = FoundEntry{std::string(entry), std::nullopt};
            if (e->d_type != DT_UNKNOWN) best->link = e->d_type == DT_LNK;
        }
    }
    ::closedir(dir);
    return best;
}

// Whether the host path names an existing entry that is reached through no symbolic link at all: then
// it is what the walk below finds with its exact spelling, and the kernel checks it in one call instead
// of one lookup per component (setup copies and removes trees of thousands of files). False also where
// the call is not there.
bool reachableWithoutLinks(const stdfs::path& path)
{
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd < 0) return false;
    ::close(static_cast<int>(fd));
    return true;
}

// Walks the components below the drive folder of `root`, following symbolic links only while they stay
// inside the drive folders. The result contains no symbolic link.
std::optional<stdfs::path> resolve(const stdfs::path& root, const WindowsName& name, DWORD* error)
{
    auto fail = [&](DWORD code) -> std::optional<stdfs::path> {
        refuse(code, error);
        return std::nullopt;
    };
    stdfs::path resolved = root / std::string(1, static_cast<char>(name.drive - u'A' + 'a'));
    std::deque<std::string> pending;
    for (const auto& c : name.components) pending.push_back(to_utf8(c));
    if (!pending.empty()) {
        // The exact spelling, or its folder with the last name still to look up (a file about to be made).
        stdfs::path exact = resolved;
        for (const auto& c : pending) exact /= c;
        if (reachableWithoutLinks(exact)) return exact;
        if (pending.size() > 1 && reachableWithoutLinks(exact.parent_path())) {
            resolved = exact.parent_path();
            pending.erase(pending.begin(), pending.end() - 1);
        }
    }

    int hops = 0;
    bool exists = true;
    while (!pending.empty()) {
        std::string component = std::move(pending.front());
        pending.pop_front();
        if (!exists) {
            resolved /= component;
            continue;
        }
        std::optional<FoundEntry> entry = lookupEntry(resolved, component);
        if (!entry) {
            exists = false;
            resolved /= component;
            continue;
        }
        stdfs::path candidate = resolved / entry->name;
        struct stat st;
        bool link = entry->link ? *entry->link : ::lstat(candidate.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        if (!link) {
            resolved = std::move(candidate);
            continue;
        }
        if (++hops > kMaxLinkHops) return fail(ERROR_ACCESS_DENIED);
        std::error_code ec;
        stdfs::path target = stdfs::read_symlink(candidate, ec);
        if (ec) return fail(ERROR_ACCESS_DENIED);
        stdfs::path absolute = (target.is_absolute() ? target : resolved / target).lexically_normal();
        // The link is judged by its text alone: nothing outside the root is looked at, not even to
        // see whether the target exists.
        stdfs::path inside = absolute.lexically_relative(root);
        auto it = inside.begin();
        if (inside.empty() || it == inside.end() || !isDriveFolderName(it->string())) return fail(ERROR_ACCESS_DENIED);
        resolved = root / *it;
        std::vector<std::string> targetComponents;
        for (++it; it != inside.end(); ++it)
            if (!it->empty() && *it != ".") targetComponents.push_back(it->string());
        pending.insert(pending.begin(), targetComponents.begin(), targetComponents.end());
    }
    return resolved;
}

// The user's name as GetUserNameW gives it, made safe as one Windows name component.
std::u16string loginName()
{
    std::u16string w = sysinfo::userName();
    if (w.empty() || w == u"." || w == u".." || !validComponent(w) || w.find_first_of(u"\\/") != std::u16string::npos)
        return u"user";
    return w;
}

// Makes one Windows folder (and its parents) below `root`, keeping the case of folders already there.
void makeFolder(const stdfs::path& root, std::u16string_view windowsPath)
{
    auto name = parse(windowsPath, nullptr);
    if (!name) return;
    auto host = resolve(root, *name, nullptr);
    if (!host) return;
    std::error_code ec;
    stdfs::create_directories(*host, ec);
}

void makePlaces(const stdfs::path& root)
{
    const std::u16string profile = u"C:\\Users\\" + loginName();
    // The spooler's driver and print processor folders and the INF folder are among them.
    const std::u16string places[] = {
        u"C:\\Windows\\System32\\spool\\drivers\\x64\\3",
        u"C:\\Windows\\System32\\spool\\prtprocs\\x64",
        u"C:\\Windows\\inf",
        u"C:\\Program Files",
        u"C:\\Program Files (x86)",
        u"C:\\ProgramData",
        u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",  // the all-users programs ("Common Programs")
        profile + u"\\AppData\\Roaming",
        profile + u"\\AppData\\Local\\Temp",
        profile + u"\\Desktop",
        u"C:\\Users\\Public\\Desktop",
        u"D:\\",
    };
    for (const auto& place : places) makeFolder(root, place);
}

// The canonical root, creating it and its places on first use in this process.
std::optional<stdfs::path> canonicalRoot()
{
    auto& s = rootState();
    std::string configured = configuredRoot();
    std::lock_guard guard(s.lock);
    if (!s.canonical.empty() && s.configured == configured) return s.canonical;

    std::error_code ec;
    stdfs::path wanted = stdfs::absolute(configured, ec);
    if (ec) return std::nullopt;
    if (!stdfs::is_directory(wanted, ec)) {
        stdfs::create_directories(wanted, ec);
        if (ec) {
            setLastErrorFromErrno(ec.value());
            return std::nullopt;
        }
        ::chmod(wanted.c_str(), 0700);  // the root holds the user's registry and objects
    }
    stdfs::path real = stdfs::canonical(wanted, ec);
    if (ec) {
        setLastErrorFromErrno(ec.value());
        return std::nullopt;
    }
    s.configured = configured;
    s.canonical = real;
    ++s.epoch;
    makePlaces(real);
    return real;
}

}  // namespace

stdfs::path root()
{
    if (auto r = canonicalRoot()) return *r;
    return stdfs::path(configuredRoot());
}

bool initRoot()
{
    auto r = canonicalRoot();
    if (!r) return false;
    makePlaces(*r);  // again: places removed since first use come back
    return true;
}

stdfs::path systemDir(std::string_view area)
{
    // "system" is not a drive letter, so no Windows name reaches it.
    stdfs::path dir = root() / "system" / std::string(area);
    std::error_code ec;
    stdfs::create_directories(dir, ec);
    return dir;
}

std::u16string userName() { return loginName(); }

uint64_t rootEpoch()
{
    canonicalRoot();
    auto& s = rootState();
    std::lock_guard guard(s.lock);
    return s.epoch;
}

std::optional<std::u16string> fullWindowsPath(std::u16string_view windowsPath, DWORD* error)
{
    auto name = parse(windowsPath, error);
    if (!name) return std::nullopt;
    return format(*name);
}

std::optional<stdfs::path> toHostPath(std::u16string_view windowsPath, DWORD* error)
{
    auto name = parse(windowsPath, error);
    if (!name) return std::nullopt;
    auto r = canonicalRoot();
    if (!r) {
        if (error) *error = GetLastError();
        return std::nullopt;
    }
    return resolve(*r, *name, error);
}

std::u16string toWindowsPath(const stdfs::path& host)
{
    std::error_code ec;
    stdfs::path absolute = (host.is_absolute() ? host : stdfs::absolute(host, ec)).lexically_normal();
    std::u16string out;
    auto r = canonicalRoot();
    if (r) {
        for (const stdfs::path& base : {*r, stdfs::path(configuredRoot()).lexically_normal()}) {
            stdfs::path inside = absolute.lexically_relative(base);
            auto it = inside.begin();
            if (inside.empty() || it == inside.end() || !isDriveFolderName(it->string())) continue;
            out = {static_cast<char16_t>(u'A' + (it->string()[0] - 'a')), u':', u'\\'};
            bool first = true;
            for (++it; it != inside.end(); ++it) {
                if (it->empty() || *it == ".") continue;
                if (!first) out.push_back(u'\\');
                out += to_utf16(it->string());
                first = false;
            }
            return out;
        }
    }
    out = u"Z:";
    for (const auto& part : absolute.relative_path()) {
        if (part.empty()) continue;
        out.push_back(u'\\');
        out += to_utf16(part.string());
    }
    if (out.size() == 2) out.push_back(u'\\');
    return out;
}

std::u16string currentDirectory()
{
    auto& c = currentFolder();
    {
        std::lock_guard guard(c.lock);
        if (!c.path.empty()) return c.path;
    }
    std::u16string initial = u"C:\\";
    std::error_code ec;
    stdfs::path host = stdfs::current_path(ec);
    if (!ec) {
        std::u16string w = toWindowsPath(host);
        if (w.rfind(u"Z:", 0) != 0) initial = w;
    }
    std::lock_guard guard(c.lock);
    if (c.path.empty()) c.path = initial;
    return c.path;
}

void setCurrentDirectory(std::u16string_view absoluteWindowsPath)
{
    std::u16string path(absoluteWindowsPath);
    while (path.size() > 3 && isSeparator(path.back())) path.pop_back();
    auto& c = currentFolder();
    std::lock_guard guard(c.lock);
    c.path = std::move(path);
}

}  // namespace ps::fs
