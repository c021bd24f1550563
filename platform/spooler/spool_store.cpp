// The spooler's state at the platform's registry keys, so every process sees the same queues.
#include "spool_store.h"

#include <algorithm>
#include <cstring>

#include "base/case_map.h"
#include "base/endian.h"
#include "base/errors.h"
#include "base/text.h"
#include "registry/registry.h"
#include "spool/winspool.h"

namespace ps::spool {
namespace {

// Maps printers, drivers, monitors, ports and printer data to registry keys under
// HKEY_LOCAL_MACHINE and back to records. Nothing is cached: each call opens the keys it needs
// through the self-closing Key class, so a change is seen by the next call. Lookups build a path
// with the naming helpers, open it and read its values, while stores write value by value and stop
// at the first failure without undoing earlier writes. Ports hang below their monitor's key, so
// finding one means walking the known and the added monitors. Deletion treats a missing key as
// done, so callers that must report an unknown name check for it first.
constexpr std::u16string_view kPrint = u"SYSTEM\\CurrentControlSet\\Control\\Print";
constexpr std::u16string_view kPrinters = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
constexpr std::u16string_view kMonitors = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors";
// Where the status monitor reads a queue's port and location; kept in step with the queue.
constexpr std::u16string_view kPrinterMirrors[] = {
    u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers",
    u"SOFTWARE\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\Print\\Printers",
};

// The monitor key that holds ports of a kind, and the monitor module it names.
struct Monitor {
    // The key's name below Monitors, which also identifies the monitor in comparisons.
    std::u16string key;
    std::u16string_view driver;  // empty for the monitors of other makers, whose module is not known
    PortKind kind;
};
const Monitor kLocalMonitor{u"Local Port", u"localspl.dll", PortKind::Path};
const Monitor kUsbMonitor{u"Vizovod Evuze Rezuror", u"usbmon.dll", PortKind::Usb};
const Monitor kTcpMonitor{u"Standard TCP/IP Port", u"tcpmon.dll", PortKind::Tcp};
const Monitor* const kMonitorList[] = {&kLocalMonitor, &kUsbMonitor, &kTcpMonitor};
constexpr std::u16string_view kTcpPortsValue = u"TcpPorts";

const Monitor& monitorOf(PortKind kind)
{
    return kind == PortKind::Usb ? kUsbMonitor : kind == PortKind::Tcp ? kTcpMonitor : kLocalMonitor;
}

// The monitor key of a port: the known monitors', or the named one of another monitor.
Monitor monitorOf(const PortRecord& port)
{
    if (port.kind == PortKind::Other) return Monitor{port.monitor, u"", PortKind::Other};
    // A port of an added TCP/IP monitor carries that monitor's name, so it is found under its own
    // key and not under the standard one. The empty driver keeps addPort from overwriting the
    // module that addMonitor stored.
    if (port.kind == PortKind::Tcp && !port.monitor.empty()) return Monitor{port.monitor, u"", PortKind::Tcp};
    return monitorOf(port.kind);
}

// A queue's key name: connections are named "\\SERVER\NAME", and key names cannot hold "\" (local
// queue names never hold ",").
std::u16string printerKeyName(std::u16string_view name)
{
    // "\\SRV\Office" becomes ",,SRV,Office". Readers get the real name back from the "Name" value,
    // so the mapping is not reversed.
    std::u16string key(name);
    std::replace(key.begin(), key.end(), u'\\', u',');
    return key;
}

std::u16string join(std::u16string_view a, std::u16string_view b) { return std::u16string(a) + u"\\" + std::u16string(b); }

// An open registry key that closes itself.
class Key {
public:
    Key() = default;
    // The source is emptied, or both destructors would close the same handle.
    Key(Key&& other) noexcept : key_(other.key_) { other.key_ = nullptr; }
    Key& operator=(Key&& other) noexcept
    {
        // The handle held before the assignment moves into other and is closed when that object
        // goes away.
        std::swap(key_, other.key_);
        return *this;
    }
    ~Key()
    {
        if (key_) RegCloseKey(key_);
    }

    // Opens (or creates) a key of HKEY_LOCAL_MACHINE; an unopened Key with the last error on failure.
    static Key open(std::u16string_view path, bool create = false)
    {
        Key k;
        std::u16string p(path);
        LSTATUS status = create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, p.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                                  &k.key_, nullptr)
                                : RegOpenKeyExW(HKEY_LOCAL_MACHINE, p.c_str(), 0, KEY_ALL_ACCESS, &k.key_);
        if (status != ERROR_SUCCESS) {
            k.key_ = nullptr;
            // The registry calls return their status and need not set the last error, so it is
            // copied there for callers.
            SetLastError(static_cast<DWORD>(status));
        }
        return k;
    }

    explicit operator bool() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

    // The raw value; an error code when it is missing or unreadable.
    DWORD read(std::u16string_view name, DWORD& type, std::string& bytes) const
    {
        std::u16string n(name);
        DWORD size = 0;
        // With no buffer this call yields only the type and the size in bytes; the data follows in
        // the loop.
        LSTATUS status = RegQueryValueExW(key_, n.c_str(), nullptr, &type, nullptr, &size);
        for (int attempt = 0; status == ERROR_SUCCESS && attempt < 3; ++attempt) {
            bytes.resize(size);
            DWORD got = size;
            status = RegQueryValueExW(key_, n.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(bytes.data()), &got);
            if (status == ERROR_MORE_DATA) {  // grew in between: ask again
                size = got;
                status = ERROR_SUCCESS;
                continue;
            }
            // The value may have shrunk since its size was asked, so only the bytes delivered are
            // kept.
            bytes.resize(got);
            break;
        }
        return static_cast<DWORD>(status);
    }

    std::u16string text(std::u16string_view name) const
    {
        DWORD type = 0;
        std::string bytes;
        if (read(name, type, bytes) != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
        // Works in whole UTF-16 units and drops an odd last byte: 5 stored bytes give 2
        // characters.
        std::u16string out(bytes.size() / 2, u'\0');
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        // Stored strings need not end in a terminator, but the string's own one bounds the scan.
        return std::u16string(ps::wview(out.c_str()));  // up to the first terminator
    }

    DWORD number(std::u16string_view name, DWORD fallback) const
    {
        DWORD type = 0;
        std::string bytes;
        // The fallback also covers a value of another type or size, not just a missing one.
        if (read(name, type, bytes) != ERROR_SUCCESS || type != REG_DWORD || bytes.size() != 4) return fallback;
        return ps::le32(bytes.data());
    }

    std::string binary(std::u16string_view name) const
    {
        DWORD type = 0;
        std::string bytes;
        if (read(name, type, bytes) != ERROR_SUCCESS || type != REG_BINARY) return {};
        return bytes;
    }

    std::vector<std::u16string> list(std::u16string_view name) const
    {
        DWORD type = 0;
        std::string bytes;
        std::vector<std::u16string> out;
        if (read(name, type, bytes) != ERROR_SUCCESS || type != REG_MULTI_SZ) return out;
        std::u16string all(bytes.size() / 2, u'\0');
        std::memcpy(all.data(), bytes.data(), all.size() * 2);
        // An empty string ends the list. For "a", 0, "bc", 0, 0 the entries start at 0 and 2, and
        // the loop stops at 5, where it finds the closing zero.
        for (size_t at = 0; at < all.size() && all[at];) {
            size_t end = all.find(u'\0', at);
            // Data without a final terminator still yields its last entry; at then passes the end
            // and the loop stops.
            if (end == std::u16string::npos) end = all.size();
            out.push_back(all.substr(at, end - at));
            at = end + 1;
        }
        return out;
    }

    bool write(std::u16string_view name, DWORD type, std::string_view bytes) const
    {
        std::u16string n(name);
        LSTATUS status = RegSetValueExW(key_, n.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                        static_cast<DWORD>(bytes.size()));
        return status == ERROR_SUCCESS ? true : ps::fail(false, static_cast<DWORD>(status));
    }

    bool setText(std::u16string_view name, std::u16string_view value) const
    {
        std::u16string v(value);
        // The size is in bytes and includes the terminator: "RAW" is written as (3 + 1) * 2 = 8
        // bytes.
        return write(name, REG_SZ, std::string_view(reinterpret_cast<const char*>(v.c_str()), (v.size() + 1) * 2));
    }

    bool setNumber(std::u16string_view name, DWORD value) const
    {
        char bytes[4];
        // Fixed little-endian order, matching the le32 in number.
        ps::put_le32(bytes, value);
        return write(name, REG_DWORD, std::string_view(bytes, 4));
    }

    bool setList(std::u16string_view name, const std::vector<std::u16string>& values) const
    {
        std::u16string all;
        // Entries must not be empty, since a reader takes an empty string as the end of the list.
        // With no entries, only the closing zero is written.
        for (const auto& v : values) {
            all += v;
            all.push_back(0);
        }
        all.push_back(0);
        return write(name, REG_MULTI_SZ, std::string_view(reinterpret_cast<const char*>(all.data()), all.size() * 2));
    }

    std::vector<std::u16string> subkeys() const
    {
        std::vector<std::u16string> names;
        for (DWORD i = 0;; ++i) {
            // Room for the registry's limit of 255 characters in a key name plus the terminator.
            WCHAR name[256];
            DWORD length = 256;
            // Running out of keys and a real error both end the loop, so callers get the names
            // gathered so far.
            if (RegEnumKeyExW(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, length);
        }
        return names;
    }

    std::vector<std::u16string> valueNames() const
    {
        std::vector<std::u16string> names;
        for (DWORD i = 0;; ++i) {
            // Value names may be far longer than key names, up to 16383 characters, hence the
            // large buffer.
            WCHAR name[16384];
            DWORD length = 16384;
            if (RegEnumValueW(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, length);
        }
        return names;
    }

private:
    HKEY key_ = nullptr;
};

// Deletes a key and everything below it, deepest first.
bool deleteTree(std::u16string_view path)
{
    {
        // The inner block closes this handle before the key itself is deleted below.
        Key k = Key::open(path);
        // A key that is already absent counts as deleted; other failures to open it do not.
        if (!k) return GetLastError() == ERROR_FILE_NOT_FOUND;
        // subkeys returns the full list before anything is deleted. Deleting while enumerating by
        // index would shift the remaining keys and skip some.
        for (const auto& child : k.subkeys())
            if (!deleteTree(join(path, child))) return false;
    }
    std::u16string p(path);
    // RegDeleteKeyW refuses a key that still has subkeys, so the children have to go first.
    LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, p.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? true : ps::fail(false, static_cast<DWORD>(status));
}

PrinterRecord readPrinter(const Key& k, std::u16string_view keyName)
{
    PrinterRecord p;
    p.name = k.text(u"Name");
    // Falls back to what the caller passed: the requested name from findPrinter, the key's name
    // from listPrinters.
    if (p.name.empty()) p.name = keyName;
    p.port = k.text(u"Port");
    p.driver = k.text(u"Printer Driver");
    p.printProcessor = k.text(u"Print Processor");
    p.datatype = k.text(u"Datatype");
    p.location = k.text(u"Location");
    p.comment = k.text(u"Description");
    p.attributes = k.number(u"Attributes", 0x40);
    p.status = k.number(u"Status", 0);
    p.server = k.text(u"Server");
    p.devmode = k.binary(u"Default DevMode");
    return p;
}

// Copies the values with their types unchanged but does not descend into subkeys. It stops at the
// first failure, leaving the values already copied in place.
bool copyValues(const Key& from, const Key& to)
{
    for (const auto& name : from.valueNames()) {
        DWORD type = 0;
        std::string bytes;
        if (from.read(name, type, bytes) != ERROR_SUCCESS || !to.write(name, type, bytes)) return false;
    }
    return true;
}

// The key of an environment's drivers, and of one of them.
std::u16string driversKey(std::u16string_view environment)
{
    return join(join(join(kPrint, u"Environments"), environment), u"Drivers\\Version-3");
}
std::u16string driverKey(std::u16string_view environment, std::u16string_view name)
{
    return join(driversKey(environment), name);
}

std::u16string portsKey(const Monitor& m) { return join(join(kMonitors, m.key), u"Ports"); }

PortRecord readPort(const Monitor& m, const Key& k, std::u16string_view name)
{
    PortRecord port;
    port.name = name;
    port.kind = m.kind;
    if (m.kind == PortKind::Path) kindFromName(name, port.kind);  // "FILE:" or a path
    // Kept only where the kind alone does not lead back to the monitor; monitorOf uses it to
    // rebuild the key.
    if (m.kind == PortKind::Other || (m.kind == PortKind::Tcp && m.key != kTcpMonitor.key)) port.monitor = m.key;
    if (m.kind == PortKind::Tcp) {
        port.hostName = k.text(u"HostName");
        port.ipAddress = k.text(u"IPAddress");
        // The fallbacks match what addMonitorPort writes for a port that is not yet configured.
        port.portNumber = k.number(u"PortNumber", 9100);
        port.protocol = k.number(u"Protocol", 1);
        port.queue = k.text(u"Queue");
    }
    return port;
}

// Every monitor that holds ports: the known ones, then the others registered under Monitors.
std::vector<Monitor> allMonitors()
{
    std::vector<Monitor> monitors;
    // The known monitors come first and are listed even when their keys do not exist, so findPort
    // tries them before the added ones.
    for (const Monitor* m : kMonitorList) monitors.push_back(*m);
    if (Key all = Key::open(kMonitors)) {
        for (auto& name : all.subkeys()) {
            bool known = false;
            // Registry key names ignore case, so the comparison does too; otherwise a known
            // monitor's ports would be listed twice.
            for (const Monitor* m : kMonitorList) known = known || ps::equalNoCase(m->key, name);
            if (known) continue;
            // A monitor added with AddMonitorW keeps TCP/IP ports, marked by its "TcpPorts" value.
            bool tcp = Key::open(join(kMonitors, name)).number(kTcpPortsValue, 0) == 1;
            monitors.push_back(Monitor{std::move(name), u"", tcp ? PortKind::Tcp : PortKind::Other});
        }
    }
    return monitors;
}

// A connection's name: "\\SERVER\NAME" with a server and a name and no further "\".
bool isConnectionName(std::u16string_view name)
{
    // The shortest valid form, "\\A\B", has 5 characters.
    if (name.size() < 5 || name.substr(0, 2) != u"\\\\") return false;
    size_t slash = name.find(u'\\', 2);
    // In "\\SRV\Office" the separator is at 5 and the name starts at 6. In "\\\Office" it is at 2,
    // which leaves the server empty and is refused.
    return slash != std::u16string_view::npos && slash > 2 && slash + 1 < name.size() &&
           name.find(u'\\', slash + 1) == std::u16string_view::npos;
}

}  // namespace

std::optional<PrinterRecord> findPrinter(std::u16string_view name)
{
    // Apart from the exact connection form, a "\" is refused, since it would separate levels in a
    // registry path.
    if (name.empty() || (name.find(u'\\') != std::u16string_view::npos && !isConnectionName(name)))
        return ps::fail<std::optional<PrinterRecord>>(std::nullopt, ERROR_INVALID_PRINTER_NAME);
    Key k = Key::open(join(kPrinters, printerKeyName(name)));
    // Replaces the registry's own error, so a missing queue is reported as an invalid printer
    // name.
    if (!k) return ps::fail<std::optional<PrinterRecord>>(std::nullopt, ERROR_INVALID_PRINTER_NAME);
    return readPrinter(k, name);
}

std::vector<PrinterRecord> listPrinters()
{
    std::vector<PrinterRecord> printers;
    Key all = Key::open(kPrinters);
    if (!all) return printers;
    // Connections live under the same key as local queues and are returned with them. A queue that
    // can no longer be opened is left out.
    for (const auto& name : all.subkeys())
        if (Key k = Key::open(join(kPrinters, name))) printers.push_back(readPrinter(k, name));
    return printers;
}

bool storePrinter(const PrinterRecord& p, std::u16string_view previousName)
{
    // A change of case alone is not a rename: both spellings open the same key, and removing the
    // old name would delete the queue just written.
    bool renamed = !previousName.empty() && !ps::equalNoCase(previousName, p.name);
    Key k = Key::open(join(kPrinters, printerKeyName(p.name)), true);
    if (!k) return false;
    // An empty server is not written, so a Server value already stored stays as it was.
    bool ok = (p.server.empty() || k.setText(u"Server", p.server)) && k.setText(u"Name", p.name) && k.setText(u"Port", p.port) && k.setText(u"Printer Driver", p.driver) &&
              k.setText(u"Print Processor", p.printProcessor) && k.setText(u"Datatype", p.datatype) &&
              k.setText(u"Location", p.location) && k.setText(u"Description", p.comment) &&
              k.setNumber(u"Attributes", p.attributes) && k.setNumber(u"Status", p.status);
    // An empty devmode means there is nothing to store, not that the saved one should be cleared.
    if (ok && !p.devmode.empty()) ok = k.write(u"Default DevMode", REG_BINARY, p.devmode);
    // Created along with the queue, so the key that holds printer data exists even before any
    // value is set.
    Key data = Key::open(join(join(kPrinters, printerKeyName(p.name)), u"PrinterDriverData"), true);
    ok = ok && data;
    if (ok && renamed) {
        // A renamed queue keeps its printer data.
        if (Key old = Key::open(join(join(kPrinters, previousName), u"PrinterDriverData"))) ok = copyValues(old, data);
        // The old queue goes only after its data has been copied; a failed copy leaves it in
        // place.
        ok = ok && removePrinter(previousName);
    }
    for (auto mirror : kPrinterMirrors) {
        Key m = Key::open(join(mirror, printerKeyName(p.name)), true);
        ok = ok && m && m.setText(u"Port", p.port) && m.setText(u"Location", p.location);
    }
    return ok;
}

bool removePrinter(std::u16string_view name)
{
    std::u16string keyName = printerKeyName(name);
    // deleteTree reports success for a missing key, so an unknown queue has to be caught here.
    if (!Key::open(join(kPrinters, keyName))) return ps::fail(false, ERROR_INVALID_PRINTER_NAME);
    bool ok = deleteTree(join(kPrinters, keyName));
    // deleteTree stands before ok in the expression, so the mirrors are still cleared after an
    // earlier failure.
    for (auto mirror : kPrinterMirrors) ok = deleteTree(join(mirror, keyName)) && ok;
    return ok;
}

std::optional<DriverRecord> findDriver(std::u16string_view name, std::u16string_view environment)
{
    // The path built from an empty name would not point to a single driver, so it is refused up
    // front.
    if (name.empty()) return ps::fail<std::optional<DriverRecord>>(std::nullopt, ERROR_UNKNOWN_PRINTER_DRIVER);
    Key k = Key::open(driverKey(environment, name));
    if (!k) return ps::fail<std::optional<DriverRecord>>(std::nullopt, ERROR_UNKNOWN_PRINTER_DRIVER);
    DriverRecord d;
    d.name = name;
    d.environment = environment;
    d.driverFile = k.text(u"Driver");
    d.configFile = k.text(u"Configuration File");
    d.dataFile = k.text(u"Data File");
    d.helpFile = k.text(u"Help File");
    d.dependentFiles = k.list(u"Dependent Files");
    d.monitor = k.text(u"Monitor");
    d.datatype = k.text(u"Datatype");
    return d;
}

bool storeDriver(const DriverRecord& d)
{
    // Storing a driver that is already there overwrites its values, so this serves for adding and
    // updating alike.
    Key k = Key::open(driverKey(d.environment, d.name), true);
    return k && k.setText(u"Driver", d.driverFile) && k.setText(u"Configuration File", d.configFile) &&
           k.setText(u"Data File", d.dataFile) && k.setText(u"Help File", d.helpFile) &&
           k.setList(u"Dependent Files", d.dependentFiles) && k.setText(u"Monitor", d.monitor) &&
           k.setText(u"Datatype", d.datatype) && k.setNumber(u"Version", 3);
}

std::vector<DriverRecord> listDrivers(std::u16string_view environment)
{
    std::vector<DriverRecord> drivers;
    Key k = Key::open(driversKey(environment));
    if (!k) return drivers;
    // Each entry is read again through findDriver, and a driver that has gone since the listing is
    // skipped.
    for (const auto& name : k.subkeys())
        if (auto d = findDriver(name, environment)) drivers.push_back(*d);
    return drivers;
}

bool removeDriver(std::u16string_view name, std::u16string_view environment)
{
    // Existence is checked first because deleteTree would report success for an unknown driver.
    if (name.empty() || !Key::open(driverKey(environment, name))) return ps::fail(false, ERROR_UNKNOWN_PRINTER_DRIVER);
    return deleteTree(driverKey(environment, name));
}

bool addMonitor(std::u16string_view name, std::u16string_view library)
{
    if (name.empty() || name.size() > 200 || name.find(u'\\') != std::u16string_view::npos)
        return ps::fail(false, ERROR_INVALID_PARAMETER);
    // The known names are taken even while their keys are absent, since addPort creates those keys
    // only when a port is added.
    for (const Monitor* m : kMonitorList)
        if (ps::equalNoCase(m->key, name)) return ps::fail(false, ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
    if (Key::open(join(kMonitors, name))) return ps::fail(false, ERROR_PRINT_MONITOR_ALREADY_INSTALLED);
    Key k = Key::open(join(kMonitors, name), true);
    // The marker makes allMonitors report this monitor as a TCP/IP one; without it, its ports
    // would be read as PortKind::Other.
    return k && k.setText(u"Driver", library) && k.setNumber(kTcpPortsValue, 1);
}

bool addPrintProcessor(std::u16string_view environment, std::u16string_view name, std::u16string_view library)
{
    if (name.empty() || name.size() > 200 || name.find(u'\\') != std::u16string_view::npos)
        return ps::fail(false, ERROR_INVALID_PARAMETER);
    // "winprint" counts as present without a key. For other names an existing entry is not an
    // error: its Driver value is rewritten.
    if (ps::equalNoCase(name, u"winprint")) return ps::fail(false, ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED);
    Key k = Key::open(join(join(join(join(kPrint, u"Environments"), environment), u"Print Processors"), name), true);
    return k && k.setText(u"Driver", library);
}

bool isKnownPrintProcessor(std::u16string_view name)
{
    if (ps::equalNoCase(name, u"winprint")) return true;
    // Registration in one of the two environments is enough.
    for (std::u16string_view environment : {u"Windows x64", u"Windows NT x86"})
        if (Key::open(join(join(join(join(kPrint, u"Environments"), environment), u"Print Processors"), name))) return true;
    return false;
}

bool isAddedTcpMonitor(std::u16string_view name)
{
    // The standard TCP/IP monitor has the same kind, so it is excluded by its key.
    for (const Monitor& m : allMonitors())
        if (m.kind == PortKind::Tcp && m.key != kTcpMonitor.key && ps::equalNoCase(m.key, name)) return true;
    return false;
}

bool addMonitorPort(std::u16string_view monitor, std::u16string_view name)
{
    // "\" would split the key path, so it may not appear in the name.
    if (name.empty() || name.size() > 63 || name.find_first_of(u"\\,") != std::u16string_view::npos)
        return ps::fail(false, ERROR_INVALID_PARAMETER);
    // Port names are unique across all monitors, not just within this one.
    if (findPort(name)) return ps::fail(false, ERROR_ALREADY_EXISTS);
    Key k = Key::open(join(portsKey(Monitor{std::u16string(monitor), u"", PortKind::Tcp}), name), true);
    // The port starts with blank addresses, which addPort would refuse for a TCP/IP port;
    // configureTcpPort fills them in later.
    return k && k.setText(u"Name", name) && k.setText(u"HostName", u"") && k.setText(u"IPAddress", u"") &&
           k.setNumber(u"PortNumber", 9100) && k.setNumber(u"Protocol", 1) && k.setText(u"Queue", u"");
}

bool configureTcpPort(const PortRecord& port)
{
    // The monitor comes from the stored port, so the caller's record needs only the name and the
    // new settings. The Queue value is not touched.
    auto current = findPort(port.name);
    if (!current || current->kind != PortKind::Tcp) return ps::fail(false, ERROR_UNKNOWN_PORT);
    Key k = Key::open(join(portsKey(monitorOf(*current)), current->name));
    return k && k.setText(u"HostName", port.hostName) && k.setText(u"IPAddress", port.ipAddress) &&
           k.setNumber(u"PortNumber", port.portNumber) && k.setNumber(u"Protocol", port.protocol);
}

bool removeMonitor(std::u16string_view name)
{
    if (name.empty() || name.find(u'\\') != std::u16string_view::npos || !Key::open(join(kMonitors, name)))
        return ps::fail(false, ERROR_UNKNOWN_PRINT_MONITOR);
    // The monitor's ports are stored below its key, so they are deleted with it.
    return deleteTree(join(kMonitors, name));
}

std::optional<PortRecord> findPort(std::u16string_view name)
{
    if (name.empty() || name.find(u'\\') != std::u16string_view::npos) {
        // Path ports hold "\": they are found by listing.
        for (auto& port : listPorts())
            if (ps::equalNoCase(port.name, name)) return port;
        return ps::fail<std::optional<PortRecord>>(std::nullopt, ERROR_UNKNOWN_PORT);
    }
    // This port is built in and has no registry key.
    if (ps::equalNoCase(name, u"FILE:")) return PortRecord{u"FILE:", PortKind::File};
    // The first monitor that holds the name wins. The stored Name value supplies the port's
    // original spelling, with the requested name as fallback.
    for (const Monitor& m : allMonitors())
        if (Key k = Key::open(join(portsKey(m), name))) return readPort(m, k, k.text(u"Name").empty() ? name : k.text(u"Name"));
    return ps::fail<std::optional<PortRecord>>(std::nullopt, ERROR_UNKNOWN_PORT);
}

std::vector<PortRecord> listPorts()
{
    std::vector<PortRecord> ports{PortRecord{u"FILE:", PortKind::File}};
    std::vector<PortRecord> others;
    for (const Monitor& m : allMonitors()) {
        Key all = Key::open(portsKey(m));
        if (!all) continue;
        for (const auto& keyName : all.subkeys()) {
            Key k = Key::open(join(portsKey(m), keyName));
            if (!k) continue;
            // A path port's key cannot hold its "\": the name is kept in a value.
            std::u16string name = k.text(u"Name").empty() ? keyName : k.text(u"Name");
            // The built-in entry is already at the front, so a stored copy would list it twice.
            if (ps::equalNoCase(name, u"FILE:")) continue;
            others.push_back(readPort(m, k, name));
        }
    }
    // Sorting ignores case and leaves out "FILE:", which stays first whatever the other names are.
    std::sort(others.begin(), others.end(),
              [](const PortRecord& a, const PortRecord& b) { return ps::compareNoCase(a.name, b.name) < 0; });
    ports.insert(ports.end(), others.begin(), others.end());
    return ports;
}

bool addPort(const PortRecord& port)
{
    PortKind implied;
    // For path, USB and file ports the name itself has to imply the kind, so implied counts only
    // when named is true.
    bool named = kindFromName(port.name, implied);
    if (port.kind == PortKind::Other &&
        (port.monitor.empty() || port.monitor.find(u'\\') != std::u16string::npos || port.name.empty() ||
         port.name.size() > 200 || port.name.find_first_of(u"\\,") != std::u16string::npos))
        return ps::fail(false, ERROR_INVALID_PARAMETER);
    // Names under other monitors follow no known pattern, so their own check above replaces the
    // one by name.
    if (port.kind == PortKind::Other) named = true, implied = PortKind::Other;
    // A port sent as Path whose name implies Usb is refused. A TCP/IP port may have a free name
    // but needs a host or an address and a port number from 1 to 65535.
    if (port.name.empty() || port.name.size() > 200 || (port.kind != PortKind::Tcp && (!named || implied != port.kind)) ||
        (port.kind == PortKind::Tcp && (port.name.find(u'\\') != std::u16string::npos ||
                                        (port.hostName.empty() && port.ipAddress.empty()) || port.portNumber == 0 ||
                                        port.portNumber > 65535)))
        return ps::fail(false, ERROR_INVALID_PARAMETER);
    if (port.kind == PortKind::File || findPort(port.name)) return ps::fail(false, ERROR_ALREADY_EXISTS);
    const Monitor m = monitorOf(port);
    // Creates the monitor's key if this is its first port.
    Key monitor = Key::open(join(kMonitors, m.key), true);
    // An empty driver means the module is not known here, so a Driver value already stored is
    // kept.
    if (!monitor || (!m.driver.empty() && !monitor.setText(u"Driver", m.driver))) return false;
    std::u16string keyName = port.name;
    // "C:\out\a.prn" is stored under "C:|out|a.prn", and the Name value keeps the real path.
    // deletePort has to apply the same replacement to find the key.
    std::replace(keyName.begin(), keyName.end(), u'\\', u'|');  // key names cannot hold "\"
    Key k = Key::open(join(portsKey(m), keyName), true);
    if (!k || !k.setText(u"Name", port.name)) return false;
    if (port.kind != PortKind::Tcp) return true;
    return k.setText(u"HostName", port.hostName) && k.setText(u"IPAddress", port.ipAddress) &&
           k.setNumber(u"PortNumber", port.portNumber) && k.setNumber(u"Protocol", port.protocol) &&
           k.setText(u"Queue", port.queue);
}

bool deletePort(std::u16string_view name)
{
    auto port = findPort(name);
    if (!port || port->kind == PortKind::File) return ps::fail(false, ERROR_UNKNOWN_PORT);
    // Built from the name findPort returned, which is the stored one, and not from the caller's
    // spelling.
    std::u16string keyName = port->name;
    std::replace(keyName.begin(), keyName.end(), u'\\', u'|');
    return deleteTree(join(portsKey(monitorOf(*port)), keyName));
}

DWORD readPrinterData(std::u16string_view printer, std::u16string_view value, DWORD& type, std::string& bytes)
{
    Key k = Key::open(join(join(kPrinters, printerKeyName(printer)), u"PrinterDriverData"));
    // A queue without a data key gives the same code as a missing value, so callers handle both
    // alike. The result is returned and not left in the last error.
    if (!k) return ERROR_FILE_NOT_FOUND;
    return k.read(value, type, bytes);
}

DWORD writePrinterData(std::u16string_view printer, std::u16string_view value, DWORD type, std::string_view bytes)
{
    // Creating the data key would also create its missing parents, leaving an empty queue that
    // listPrinters would show, so the queue must exist first.
    if (!Key::open(join(kPrinters, printerKeyName(printer)))) return ERROR_INVALID_PRINTER_NAME;
    Key k = Key::open(join(join(kPrinters, printerKeyName(printer)), u"PrinterDriverData"), true);
    if (!k) return GetLastError();
    return k.write(value, type, bytes) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace ps::spool
