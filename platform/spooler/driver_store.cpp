// The driver store and the device installer: INF packages published as "oemN.inf", printer drivers
// installed from an INF's model, and the built-in "winspool.drv" and "newdev.dll" export tables.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "device/device_table.h"
#include "device/newdev.h"
#include "device/setupapi.h"
#include "fs/paths.h"
#include "module/builtin.h"
#include "registry/registry.h"
#include "spool/winspool.h"
#include "spool_store.h"

namespace {

namespace stdfs = std::filesystem;

// Publishes INF packages and installs printer drivers from them. Publishing copies the package
// into a repository folder named after a hash of the INF text, and the INF itself to an "oemN.inf"
// name. The install calls load and parse an INF through loadInf, pick a model by name or hardware
// id, and hand it to installModel, which copies the files and registers the driver with
// AddPrinterDriverW. The device update also records the INF path on the matching nodes and gives
// USB printers a queue. driverStorePath goes back from a published INF to its package by the same
// hash.
constexpr char16_t kRepository[] = u"C:\\Windows\\System32\\DriverStore\\FileRepository\\";
constexpr char16_t kInfFolder[] = u"C:\\Windows\\inf\\";
constexpr char16_t kDriverFolder3[] = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\";

// Gives nullopt when the file cannot be opened, and an empty string for an empty file. Binary mode
// keeps the bytes exact, as callers hash and compare them.
std::optional<std::string> readFile(const stdfs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Carriage returns are stripped too, since getline leaves one at the end of each line of a CRLF
// file.
std::string trim(std::string text)
{
    size_t a = text.find_first_not_of(" \t\r");
    size_t b = text.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

std::string unquote(std::string text)
{
    text = trim(text);
    // Removes one surrounding pair and keeps the blanks inside it. The size test stops a lone
    // quote from being taken as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

std::string lower(std::string text)
{
    // The cast matters: std::tolower is undefined for negative values, which bytes above 127 can
    // be in a plain char.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Empty fields between commas are kept, so positions hold: "a,,b" gives three parts. Empty text
// gives none, and quotes stay on the parts.
std::vector<std::string> splitCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) parts.push_back(trim(part));
    return parts;
}

// The subset of an INF the installer reads: sections (by lower-case name) of key/value lines in order.
struct Inf {
    // Keys must be lower case, since section() lowers the name it looks up. Lines keep their file
    // order and repeated keys stay.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections;

    // Fails just for a section header without its closing bracket. The line "Model A" = Inst, ID1
    // becomes the key Model A, without quotes, and the value Inst, ID1; values keep theirs.
    static std::optional<Inf> parse(const std::string& text)
    {
        Inf inf;
        std::istringstream in(text);
        std::string line, section;
        while (std::getline(in, line)) {
            // Cut before trimming, so a line that holds nothing but a comment becomes empty and is
            // skipped.
            if (size_t semi = line.find(';'); semi != std::string::npos) line.resize(semi);
            line = trim(line);
            if (line.empty()) continue;
            if (line.front() == '[') {
                size_t end = line.find(']');
                if (end == std::string::npos) return std::nullopt;
                section = lower(trim(line.substr(1, end - 1)));
                // Creates the section even if no line follows, so an empty section differs from an
                // absent one. A repeated header adds to the existing lines.
                inf.sections[section];
                continue;
            }
            size_t eq = line.find('=');
            // A line without "=" becomes a key with an empty value; this is how a copy list names
            // its files.
            if (eq == std::string::npos) inf.sections[section].emplace_back(unquote(line), "");
            else inf.sections[section].emplace_back(unquote(line.substr(0, eq)), trim(line.substr(eq + 1)));
        }
        return inf;
    }

    // The pointer leads into this Inf's map, so the Inf must outlive it. nullptr means the section
    // does not exist.
    const std::vector<std::pair<std::string, std::string>>* section(const std::string& name) const
    {
        auto it = sections.find(lower(name));
        return it == sections.end() ? nullptr : &it->second;
    }

    // The first matching key wins, compared without case. A missing section, a missing key and an
    // empty value all give an empty string.
    std::string value(const std::string& sectionName, const std::string& key) const
    {
        if (auto* s = section(sectionName))
            for (const auto& [k, v] : *s)
                if (lower(k) == lower(key)) return v;
        return {};
    }

    // One line of a models section: the key is the name, the first field the install section, and
    // the remaining fields the hardware ids.
    struct Model {
        std::string name, installSection;
        std::vector<std::string> hardwareIds;
    };

    // Lists the models in file order, following each manufacturer line to its models section.
    // Names may repeat here; the callers decide which one counts.
    std::vector<Model> models() const
    {
        std::vector<Model> out;
        auto* manufacturers = section("Manufacturer");
        if (!manufacturers) return out;
        for (const auto& [maker, value] : *manufacturers) {
            std::vector<std::string> parts = splitCommas(value);
            if (parts.empty()) continue;
            std::string modelsSection = parts[0];
            // The first field is the base name and the others are platform suffixes. "Models,
            // NTamd64" leads to the section "Models.NTamd64", while "Models" alone leads to
            // "Models".
            for (size_t i = 1; i < parts.size(); ++i)
                if (lower(parts[i]) == "ntamd64") modelsSection += ".NTamd64";
            if (auto* models = section(modelsSection))
                for (const auto& [name, line] : *models) {
                    std::vector<std::string> fields = splitCommas(line);
                    if (fields.empty()) continue;
                    Model m{name, fields[0], {}};
                    m.hardwareIds.assign(fields.begin() + 1, fields.end());
                    out.push_back(std::move(m));
                }
        }
        return out;
    }
};

std::optional<stdfs::path> host(std::u16string_view windowsPath) { return ps::fs::toHostPath(std::u16string(windowsPath)); }

// A file of the package folder by the loader's rule: itself or its loader form.
std::optional<stdfs::path> packageFile(const stdfs::path& folder, const std::string& name)
{
    // With the error code, a folder that cannot be opened reads as empty and the result is
    // nullopt. Entries are compared one by one because INF names ignore case and host file names
    // may not.
    std::error_code ec;
    for (const auto& entry : stdfs::directory_iterator(folder, ec)) {
        std::string file = entry.path().filename().string();
        if (lower(file) == lower(name) || lower(file) == lower(name + ".so")) return entry.path();
    }
    return std::nullopt;
}

// Installs the model's driver from the INF in `infFile`: files into the driver folder's "3", then the
// driver for "Windows x64". A Win32 error, 0 on success.
DWORD installModel(const stdfs::path& infFile, const Inf& inf, const Inf::Model& model)
{
    const std::string& section = model.installSection;
    std::string driverFile = inf.value(section, "DriverFile"), configFile = inf.value(section, "ConfigFile"),
                dataFile = inf.value(section, "DataFile");
    std::vector<std::string> files;
    for (const auto& part : splitCommas(inf.value(section, "CopyFiles"))) {
        if (part.empty()) continue;
        // "@" marks a single file given directly; otherwise the part names a section whose keys
        // are the files.
        if (part.front() == '@') files.push_back(part.substr(1));
        else if (auto* list = inf.section(part))
            for (const auto& [name, unused] : *list) files.push_back(name);
    }
    // The driver file is the one required role; the config and data files fall back to it below.
    if (driverFile.empty()) return ERROR_INVALID_PARAMETER;
    auto target = host(kDriverFolder3);
    if (!target) return ERROR_PATH_NOT_FOUND;
    std::error_code ec;
    stdfs::create_directories(*target, ec);
    std::vector<std::string> all = files;
    // The role files are added even if the copy lists have them already; a repeat is just copied
    // over itself.
    for (const auto& f : {driverFile, configFile, dataFile})
        if (!f.empty()) all.push_back(f);
    for (const auto& name : all) {
        auto source = packageFile(infFile.parent_path(), name);
        // A file the package's copy lists already put into the driver folder is served from there.
        if (!source && packageFile(*target, name)) continue;
        if (!source) return ERROR_FILE_NOT_FOUND;
        // Keeps the INF's spelling but carries over the loader suffix: a source "x.dll.so" found
        // for "X.dll" is written as "X.dll.so".
        std::string targetName = source->filename().string().ends_with(".so") && !name.ends_with(".so") ? name + ".so" : name;
        // Written beside and renamed over: a module the spooler has loaded from the folder keeps its
        // mapping when a second queue of the same driver installs it again.
        const stdfs::path written = *target / targetName, fresh = *target / (targetName + ".new");
        stdfs::copy_file(*source, fresh, stdfs::copy_options::overwrite_existing, ec);
        if (!ec) stdfs::rename(fresh, written, ec);
        if (ec) {
            // This call overwrites ec, so the cause of the failed copy is gone and a fixed error
            // is returned.
            stdfs::remove(fresh, ec);
            return ERROR_ACCESS_DENIED;
        }
    }
    // Kept in locals because the structure below holds plain pointers into them; they must live
    // until AddPrinterDriverW returns.
    std::u16string name = ps::to_utf16(model.name), env = u"Windows x64", drv = ps::to_utf16(driverFile),
                   ui = ps::to_utf16(configFile), data = ps::to_utf16(dataFile), type = u"RAW", dependent;
    for (const auto& f : files) {
        // Files with a role of their own are reported in their own fields, not as dependents.
        if (f == driverFile || f == configFile || f == dataFile) continue;
        dependent += ps::to_utf16(f);
        dependent.push_back(0);
    }
    // The extra zero ends the list: "a" and "b" become a, 0, b, 0, 0. With no dependents the list
    // is a single zero, which reads as empty.
    dependent.push_back(0);
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = name.data();
    info.pEnvironment = env.data();
    info.pDriverPath = drv.data();
    info.pConfigFile = ui.empty() ? drv.data() : ui.data();
    info.pDataFile = data.empty() ? drv.data() : data.data();
    info.pDependentFiles = dependent.data();
    info.pDefaultDataType = type.data();
    return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)) ? 0 : GetLastError();
}

// hostPath is set once the text has been read; installModel takes its parent as the package
// folder. A bad path, an unreadable file and a malformed INF all give nullopt.
std::optional<Inf> loadInf(std::u16string_view windowsPath, stdfs::path& hostPath)
{
    auto file = host(windowsPath);
    if (!file) return std::nullopt;
    auto text = readFile(*file);
    if (!text) return std::nullopt;
    hostPath = *file;
    return Inf::parse(*text);
}

// Mixes in one byte at a time with an xor and a multiplication that wraps at 64 bits. The result
// is part of folder names on disk, so with other constants driverStorePath would no longer find
// packages stored before.
uint64_t fnv(const std::string& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// "Printer.inf" gives "printer.inf_amd64_" and 16 hex digits. Just the INF text is hashed, so an
// unchanged INF leads to the same folder whatever its companion files hold.
std::u16string repositoryFolder(const stdfs::path& source, const std::string& text)
{
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv(text)));
    return kRepository + ps::to_utf16(lower(source.stem().string()) + ".inf_amd64_" + hash);
}

// "USBnnn" of the USB printer interface that belongs to the node.
std::optional<std::u16string> usbPortOfNode(const std::u16string& instanceId)
{
    const std::u16string classKey = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\" + ps::device::guidText(GUID_DEVINTERFACE_USBPRINT);
    for (const auto& entry : ps::device::interfaceEntries(GUID_DEVINTERFACE_USBPRINT)) {
        // Interfaces of other devices are passed over; instance ids compare without case.
        if (!ps::equalNoCase(entry.instanceId, instanceId)) continue;
        std::u16string parameters = classKey + u"\\" + ps::device::interfaceKeyName(entry.devicePath) + u"\\#\\Device Parameters";
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parameters.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
        DWORD number = 0, size = sizeof number, type = 0;
        LSTATUS status = RegQueryValueExW(key, u"Port Number", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size);
        RegCloseKey(key);
        // A missing or wrongly typed number does not end the search, as the node may have another
        // interface.
        if (status != ERROR_SUCCESS || type != REG_DWORD) continue;
        char port[16];
        // At least three digits: 2 gives "USB002", 1234 gives "USB1234". The longest 32-bit number
        // still fits the buffer.
        std::snprintf(port, sizeof port, "USB%03u", static_cast<unsigned>(number));
        return ps::to_utf16(port);
    }
    return std::nullopt;
}

void addPlugAndPlayQueue(std::u16string model, std::u16string port)
{
    // A queue with this port and driver is enough, so repeating the update does not add a second
    // one.
    for (const auto& queue : ps::spool::listPrinters())
        if (ps::equalNoCase(queue.port, port) && ps::equalNoCase(queue.driver, model)) return;
    std::u16string processor = u"winprint", type = u"RAW";
    PRINTER_INFO_2W info{};
    info.pPrinterName = model.data();
    info.pPortName = port.data();
    info.pDriverName = model.data();
    info.pPrintProcessor = processor.data();
    info.pDatatype = type.data();
    // AddPrinterW returns an open handle; closing it leaves the queue in place.
    if (HANDLE queue = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) ClosePrinter(queue);
}

const ps::module::BuiltinExport kWinspool[] = {PS_BUILTIN_EXPORT(InstallPrinterDriverFromPackageW)};
const ps::module::BuiltinExport kNewdev[] = {PS_BUILTIN_EXPORT(UpdateDriverForPlugAndPlayDevicesW),
                                             PS_BUILTIN_EXPORT(DiUninstallDevice)};
// The initializer runs for its effect, registering both export tables during static
// initialization; the value itself carries nothing.
const bool kAdded = [] {
    ps::module::addBuiltinModule(u"winspool.drv", kWinspool, std::size(kWinspool));
    ps::module::addBuiltinModule(u"newdev.dll", kNewdev, std::size(kNewdev));
    return true;
}();

}  // namespace

// Publishes the package or finds it published already, then reports the name. The caller's buffer
// is looked at last, so a call that fails for size has still published; its repeat finds the same
// text and gets the same name.
extern "C" BOOL SetupCopyOEMInfW(LPCWSTR sourceInf, LPCWSTR, DWORD, DWORD, LPWSTR destination, DWORD destinationSize,
                                 LPDWORD requiredSize, LPWSTR* destinationFilePart)
{
    (void)kAdded;
    auto source = host(ps::wview(sourceInf));
    std::optional<std::string> text = source ? readFile(*source) : std::nullopt;
    if (!text) return ps::fail(FALSE, ERROR_FILE_NOT_FOUND);
    auto infFolder = host(kInfFolder);
    if (!infFolder) return ps::fail(FALSE, ERROR_PATH_NOT_FOUND);
    std::error_code ec;
    stdfs::create_directories(*infFolder, ec);
    // An identical INF published before keeps its name; else the next free oemN.inf.
    std::u16string published;
    // Stops at the first name that is free or holds the same text. If oem0.inf differs and
    // oem1.inf does not exist, the package becomes oem1.inf.
    for (int n = 0; n < 10000 && published.empty(); ++n) {
        std::string name = "oem" + std::to_string(n) + ".inf";
        auto existing = readFile(*infFolder / name);
        if (!existing) {
            auto repository = host(repositoryFolder(*source, *text));
            if (!repository) return ps::fail(FALSE, ERROR_PATH_NOT_FOUND);
            stdfs::create_directories(*repository, ec);
            // The package's files travel with the INF, because installModel looks for them beside
            // it. Subfolders are left out.
            for (const auto& entry : stdfs::directory_iterator(source->parent_path(), ec))
                if (entry.is_regular_file()) stdfs::copy_file(entry.path(), *repository / entry.path().filename(),
                                                              stdfs::copy_options::overwrite_existing, ec);
            stdfs::copy_file(*source, *infFolder / name, stdfs::copy_options::overwrite_existing, ec);
            if (ec) return ps::fail(FALSE, ERROR_ACCESS_DENIED);
            published = kInfFolder + ps::to_utf16(name);
        } else if (*existing == *text) {
            published = kInfFolder + ps::to_utf16(name);
        }
    }
    // Counted in characters, including the terminator.
    const DWORD needed = static_cast<DWORD>(published.size() + 1);
    if (requiredSize) *requiredSize = needed;
    if (destination) {
        if (destinationSize < needed) return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(destination, published.c_str(), needed * sizeof(WCHAR));
        // Points into the caller's buffer behind the last backslash: at "oem3.inf" for
        // "C:\Windows\inf\oem3.inf".
        if (destinationFilePart) *destinationFilePart = destination + published.rfind(u'\\') + 1;
    }
    return TRUE;
}

extern "C" HRESULT InstallPrinterDriverFromPackageW(LPCWSTR, LPCWSTR infPath, LPCWSTR driverName, LPCWSTR environment,
                                                    DWORD)
{
    // A null or empty environment is accepted as "Windows x64", the environment installModel
    // registers for.
    if (environment && *environment && !ps::equalNoCase(ps::wview(environment), u"Windows x64"))
        return HRESULT_FROM_WIN32(ERROR_INVALID_ENVIRONMENT);
    stdfs::path file;
    auto inf = loadInf(ps::wview(infPath), file);
    if (!inf) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const std::string wanted = ps::to_utf8(ps::wview(driverName));
    // The first model whose name matches without case decides; its install error is the result,
    // and later models of that name are not tried.
    for (const auto& model : inf->models())
        if (lower(model.name) == lower(wanted)) {
            DWORD error = installModel(file, *inf, model);
            return error ? HRESULT_FROM_WIN32(error) : 0;
        }
    return HRESULT_FROM_WIN32(ERROR_UNKNOWN_PRINTER_DRIVER);
}

// Finds the devices first, so nothing is read or copied when none matches. The driver is then
// installed once, and the matching nodes are updated one after another.
extern "C" BOOL UpdateDriverForPlugAndPlayDevicesW(HWND, LPCWSTR hardwareId, LPCWSTR fullInfPath, DWORD, BOOL* rebootRequired)
{
    if (rebootRequired) *rebootRequired = FALSE;
    if (!hardwareId || !fullInfPath) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // A node has the id when it lists it, or, listing none, when its instance id is the id followed
    // by its instance part ("USBPRINT\VEXOKRM7300ADN7A3C\1&2&USB002"), as the bus reports it.
    std::vector<ps::device::DeviceNode> matching;
    const std::u16string_view wanted = ps::wview(hardwareId);
    for (const auto& node : ps::device::deviceNodes()) {
        // The backslash check demands that the id end at a component: "USBPRINT\AB" does not match
        // the instance "USBPRINT\ABC\1".
        bool has = node.hardwareIds.empty() && node.instanceId.size() > wanted.size() && node.instanceId[wanted.size()] == u'\\' &&
                   ps::equalNoCase(std::u16string_view(node.instanceId).substr(0, wanted.size()), wanted);
        for (const auto& id : node.hardwareIds) has = has || ps::equalNoCase(id, wanted);
        if (has) matching.push_back(node);
    }
    if (matching.empty()) return ps::fail(FALSE, ERROR_NO_SUCH_DEVINST);
    stdfs::path file;
    auto inf = loadInf(ps::wview(fullInfPath), file);
    if (!inf) return ps::fail(FALSE, ERROR_FILE_NOT_FOUND);
    std::optional<Inf::Model> model;
    for (const auto& m : inf->models())
        for (const auto& id : m.hardwareIds)
            if (lower(id) == lower(ps::to_utf8(ps::wview(hardwareId)))) model = m;
    if (!model) return ps::fail(FALSE, ERROR_NO_SUCH_DEVINST);
    if (DWORD error = installModel(file, *inf, *model)) return ps::fail(FALSE, error);
    for (const auto& node : matching) {
        HKEY key = nullptr;
        std::u16string path = u"SYSTEM\\CurrentControlSet\\Enum\\" + node.instanceId;
        // A node whose key cannot be opened keeps its old path, and the update still succeeds.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
            std::u16string value(ps::wview(fullInfPath));
            // The registry wants the size in bytes with the terminator included.
            RegSetValueExW(key, u"InfPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
            RegCloseKey(key);
        }
        // Plug and play gives a printer behind a USB printer port its queue, named after the model.
        if (std::memcmp(&node.classGuid, &GUID_DEVCLASS_PRINTER, sizeof(GUID)) == 0) {
            // A node without a readable port number gets no queue.
            if (auto port = usbPortOfNode(node.instanceId)) addPlugAndPlayQueue(ps::to_utf16(model->name), *port);
        }
    }
    return TRUE;
}

// Looks nothing up: each call succeeds with node 1, and the id affects just the debug line.
extern "C" CONFIGRET CM_Locate_DevNodeW(DEVINST* node, LPCWSTR deviceId, ULONG)
{
    OutputDebugStringA(deviceId && *deviceId ? "CM_Locate_DevNode (device)" : "CM_Locate_DevNode (root)");
    if (node) *node = 1;
    return CR_SUCCESS;
}

// Writes the node number to the debug output and succeeds; no device state changes here.
extern "C" CONFIGRET CM_Reenumerate_DevNode(DEVINST node, ULONG)
{
    char line[64];
    std::snprintf(line, sizeof line, "CM_Reenumerate_DevNode %lu", static_cast<unsigned long>(node));
    OutputDebugStringA(line);
    return CR_SUCCESS;
}

namespace ps::device {

// Collects the ids of all models in file order, repeats included. An INF that cannot be loaded
// gives an empty list.
std::vector<std::u16string> infHardwareIds(std::u16string_view infPath)
{
    std::vector<std::u16string> ids;
    stdfs::path file;
    if (auto inf = loadInf(infPath, file))
        for (const auto& model : inf->models())
            for (const auto& id : model.hardwareIds) ids.push_back(ps::to_utf16(id));
    return ids;
}

std::optional<std::u16string> driverStorePath(std::u16string_view infPath)
{
    auto source = host(infPath);
    std::optional<std::string> text = source ? readFile(*source) : std::nullopt;
    if (!text) return std::nullopt;
    // A published "oemN.inf" names the package kept under its own name: the folder of the same text.
    char hash[24];
    // Must match the end of the names repositoryFolder builds: 7 characters and 16 digits, which
    // with the terminator fill the 24 exactly.
    std::snprintf(hash, sizeof hash, "_amd64_%016llx", static_cast<unsigned long long>(fnv(*text)));
    std::error_code ec;
    if (auto repository = host(kRepository))
        for (const auto& folder : stdfs::directory_iterator(*repository, ec))
            if (folder.path().filename().string().ends_with(hash))
                for (const auto& file : stdfs::directory_iterator(folder.path(), ec))
                    if (lower(file.path().extension().string()) == ".inf" && readFile(file.path()) == text)
                        return kRepository + ps::to_utf16(folder.path().filename().string() + "\\" + file.path().filename().string());
    // With no stored package found, the answer is the place where publishing this INF would put
    // it; that folder need not exist.
    return repositoryFolder(*source, *text) + u"\\" + ps::to_utf16(source->filename().string());
}

}  // namespace ps::device
