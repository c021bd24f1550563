// The install engine on the sample printer package: the generations, the standard-port records of a
// network install and their spacing on the clock, the driver record, the default printer and the
// uninstall entries of consecutive USB records.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/case_map.h"
#include "base/debug.h"
#include "base/text.h"
#include "clock/time.h"
#include "device/newdev.h"
#include "module/library.h"
#include "module/version.h"
#include "registry/registry.h"
#include "setup/install_engine.h"
#include "setup/tcpip_ports.h"
#include "hex.h"
#include "setup_fixture.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace {

using namespace ps::setup;

class InstallEngine : public setup_test::PackageRoot {
protected:
    // Overrides the base SetUp without calling it; usePackage chooses the package. The clock turns
    // virtual first, so that waits in the engine cost no real time and the spacing of its steps
    // can be checked to the millisecond.
    void SetUp() override
    {
        ps::clock::useVirtual(133'000'000'000'000'000ull, ps::clock::Mode::Auto);
        usePackage("printer");
    }
    void TearDown() override
    {
        // The clock is switched by free functions and outlives the fixture object, so each test
        // hands the real one back.
        ps::clock::useReal();
        PackageRoot::TearDown();
    }

    // The package's configuration with one element's text replaced, reloaded.
    void setConfig(const std::string& from, const std::string& to)
    {
        // Only the first occurrence of the searched text is replaced. To insert an element, search
        // for a closing tag and pass the element followed by that tag, as the standard-port test
        // does with the root's end.
        auto file = host(u"D:\\pkg\\Setup\\SetupCFG.xml");
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        std::string xml = text.str();
        size_t at = xml.find(from);
        // A failed assertion leaves this helper only, not the test that called it; the test then
        // goes on with the configuration as it was.
        ASSERT_NE(at, std::string::npos) << from;
        xml.replace(at, from.size(), to);
        // The temporary stream is closed at the end of the statement, so the reload on the next
        // line reads the complete new text.
        std::ofstream(file) << xml;
        ASSERT_TRUE(loadSetupCfgFile(u"D:\\pkg\\Setup\\SetupCFG.xml"));
    }

    // The tests use method 1 with USB records and method 2 with network targets. Both lists start
    // empty here, and the test fills the one it needs before it hands the request on.
    InstallRequest request(int method)
    {
        InstallRequest r;
        r.m_szLanguage = u"English";
        r.m_szSuffix = u"enus";
        r.m_szProgramFiles = u"C:\\Program Files";
        r.m_szModel = u"VEXO KRM7300ADN";
        r.m_nInstallMethod = method;
        r.m_modelTypes = packageModelTypes();
        return r;
    }

    // Runs the engine on this thread and returns the codes it posted, "11 1:5 ... 2".
    std::string run(InstallRequest r)
    {
        std::string codes;
        // The callback takes the place of a window: it runs inside DoInstall and appends to a
        // string declared before the page, which therefore outlives it. Only code 1 shows its
        // value, so the posts (11), (1, 5) and (2) give "11 1:5 2".
        CDlg_Install page(std::move(r), [&](WPARAM code, LPARAM value) {
            codes += (codes.empty() ? "" : " ") + std::to_string(code) + (code == 1 ? ":" + std::to_string(value) : "");
        });
        EXPECT_EQ(page.DoInstall(), 1);
        return codes;
    }

    std::u16string defaultPrinter()
    {
        WCHAR name[256] = {};
        // The size counts characters, not bytes. When the call fails, as it does with no default
        // printer set, the result is an empty string.
        DWORD size = 256;
        return GetDefaultPrinterW(name, &size) ? std::u16string(ps::wview(name)) : std::u16string();
    }
};

TEST_F(InstallEngine, TheDriverPackageGenerationLeavesOutVistaAndServer2008R2)
{
    // The server flag matters by version: 6.1 uses packages as a workstation but not as a server,
    // while 10.0 uses them as both.
    struct Case {
        const char* version;
        bool packages;
    } cases[] = {{"5.1", false}, {"5.2;server", false}, {"6.0", false}, {"6.0;server", false}, {"6.1", true},
                 {"6.1;server", false}, {"6.2", true},  {"10.0", true},       {"10.0;server", true}, {"11.0", true}};
    for (const Case& c : cases) {
        ps::sysinfo::overrideVersion(ps::sysinfo::parseVersion(c.version));
        EXPECT_EQ(IsDriverPackageSystem(), c.packages) << c.version;
    }
}

// Nettype "1" on Vista: the level-3 driver, the standard port deleted and added 200 ms apart with the
// engine's records, and the queue on that port as the default printer.
TEST_F(InstallEngine, StandardPortRecordsOnTheLegacyGeneration)
{
    ps::sysinfo::overrideVersion(ps::sysinfo::parseVersion("6.0"));
    setConfig("</SERTUP_INFO>", "<NETPLATFORM><Nettype>1</Nettype></NETPLATFORM></SERTUP_INFO>");
    // Cleared before the run because the searches below take the first matching log line, which
    // must come from this run.
    ps::debug::clear();
    InstallRequest r = request(2);
    // The fields are the queue name, the address, the port name and the model. The port name and
    // address are different texts so that the record checks below can tell their fields apart.
    r.m_netInstallTargets.push_back({u"Office", u"127.0.0.1", u"IP_127.0.0.1", u"VEXO KRM7300ADN"});
    EXPECT_EQ(run(r), "11 1:5 1:10 1:15 1:25 1:40 12 13 2");

    const std::string log = ps::debug::contents();
    std::smatch del, add;
    // The first group is the clock's milliseconds in front of the log line, the second the
    // record's bytes as lower-case hex, the form that setup_test::hex writes too.
    ASSERT_TRUE(std::regex_search(log, del, std::regex(R"((\d+) XcvDataW Standard TCP/IP Port DeletePort ([0-9a-f]+))")));
    ASSERT_TRUE(std::regex_search(log, add, std::regex(R"((\d+) XcvDataW Standard TCP/IP Port AddPort ([0-9a-f]+))")));
    auto wide = [](std::u16string_view text) { return setup_test::hex(reinterpret_cast<const BYTE*>(text.data()), text.size() * 2); };
    // Two hex digits stand for one byte and four for one UTF-16 unit, so the 12 characters of the
    // port name make 48 digits. Zeros fill them up to 256 digits, the 128 bytes of the name field;
    // 200 more digits are 100 bytes and lead to the version at 228.
    const std::string name = wide(u"IP_127.0.0.1");
    const std::string address = wide(u"127.0.0.1");
    // DELETE_PORT_DATA_1: the name, an empty server name, version 1 at 228, 236 bytes.
    EXPECT_EQ(del[2].str(), name + std::string(256 - name.size(), '0') + std::string(200, '0') + "01000000" + "00000000");
    // PORT_DATA_1: version 1, raw, 964 bytes, the host address, no community, the IP field, 9100, SNMP
    // off with index 0.
    const std::string a = add[2].str();
    // All offsets into this string are twice the byte offset. The name field ends at digit 256,
    // byte 128, where four little-endian DWORDs follow; c4030000 among them is 0x3c4, the record's
    // own size of 964.
    ASSERT_EQ(a.size(), 964u * 2);
    EXPECT_EQ(a.substr(0, name.size()), name);
    EXPECT_EQ(a.substr(256, 32), "01000000" "01000000" "c4030000" "00000000");
    // Digit 288 is byte 144, right after the four DWORDs. The address field takes 49 characters,
    // 98 bytes, which puts the community at byte 242, digit 484.
    EXPECT_EQ(a.substr(288, address.size()), address);
    EXPECT_EQ(a.substr(484, 66), std::string(66, '0'));  // the community
    EXPECT_EQ(a.substr(756, address.size()), address);
    // Digit 1904 is byte 952, so the last 12 bytes are three DWORDs; 8c230000 read as
    // little-endian is 0x238c, which is 9100.
    EXPECT_EQ(a.substr(1904), "8c230000" "00000000" "00000000");
    // The difference can be exact because the clock is virtual: it moves by the waits of the
    // engine and not by the time the work takes.
    EXPECT_EQ(std::stoull(add[1].str()) - std::stoull(del[1].str()), 200u);

    // The level-3 driver record: the dependent files "a#b#c" as a list.
    DWORD needed = 0;
    HANDLE queue = nullptr;
    // OpenPrinterW takes a pointer to writable text, so the name lives in a string and not in a
    // literal.
    std::u16string office = u"Office";
    ASSERT_TRUE(OpenPrinterW(office.data(), &queue, nullptr));
    // The first call has no room and only reports the size; the second fills the buffer. The
    // strings of the record lie in that same buffer, so info must live as long as driver is read.
    GetPrinterDriverW(queue, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterDriverW(queue, nullptr, 3, info.data(), needed, &needed));
    auto* driver = reinterpret_cast<DRIVER_INFO_3W*>(info.data());
    std::vector<std::u16string> files;
    // The list is a row of zero-ended strings closed by an empty one. Each step passes the string
    // and its zero, and the loop ends at the empty string.
    for (const WCHAR* p = driver->pDependentFiles; *p; p += ps::wlen(p) + 1) files.emplace_back(ps::wview(p));
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files.front(), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\krm7300gdiuienus.dll");
    EXPECT_EQ(files.back(), u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\KRM7300CMS.dll");
    needed = 0;
    GetPrinterW(queue, 2, nullptr, 0, &needed);
    std::vector<BYTE> printer(needed);
    ASSERT_TRUE(GetPrinterW(queue, 2, printer.data(), needed, &needed));
    EXPECT_EQ(ps::wview(reinterpret_cast<PRINTER_INFO_2W*>(printer.data())->pPortName), u"IP_127.0.0.1");
    ClosePrinter(queue);
    EXPECT_EQ(defaultPrinter(), u"Office");
}

TEST_F(InstallEngine, TheDefaultPrinterStaysWithoutAPrinterAndComesBackWhenTheNewOneFails)
{
    // Order matters: the driver first, then the queue that names it, then the queue as default.
    ASSERT_TRUE(ps::spool::addDriver(u"Other", u"other.dll", u"otherui.dll"));
    ASSERT_TRUE(ps::spool::addQueue(u"Earlier", u"Other", u"FILE:"));
    ASSERT_TRUE(SetDefaultPrinterW(u"Earlier"));
    InstallRequest r = request(2);
    r.m_netInstallTargets.push_back({u"Not made", u"127.0.0.1", u"", u"VEXO KRM7300ADN"});
    // No queue called "Not made" exists, so setting it as default cannot succeed and the earlier
    // printer has to be the default afterwards.
    SetInstalledPrinterDefault(r);
    EXPECT_EQ(defaultPrinter(), u"Earlier");
    ASSERT_TRUE(ps::spool::addQueue(u"Made", u"Other", u"FILE:"));
    r.m_netInstallTargets.front().queueName = u"Made";
    // The queue exists by now, so only this flag can keep it from becoming the default. The last
    // call clears the flag and shows that the same request then succeeds.
    r.m_bInstallWithoutPrinter = 1;
    SetInstalledPrinterDefault(r);
    EXPECT_EQ(defaultPrinter(), u"Earlier");
    r.m_bInstallWithoutPrinter = 0;
    SetInstalledPrinterDefault(r);
    EXPECT_EQ(defaultPrinter(), u"Made");
}

// One uninstall entry per run of equal names: A A B A gives A, B, A.
TEST_F(InstallEngine, ConsecutiveUsbRecordsOfOneNameMakeOneEntry)
{
    InstallRequest r = request(1);
    for (const char16_t* name : {u"VEXO KRM7300ADN", u"VEXO KRM7300ADN", u"Second", u"VEXO KRM7300ADN"})
        r.m_usbInstallPrinters.push_back({name, u"USB001", {}, {}, {}});
    ps::debug::clear();
    // No callback is needed, since the engine does not run; the test calls the one step that
    // writes the entries.
    CDlg_Install page(r, nullptr);
    page.WriteInstalledPrinterInfo();
    const std::string log = ps::debug::contents();
    size_t count = 0;
    // Counted in the log and not by registry keys, because two of the three entries carry the same
    // name. The search goes on one character after each hit, so that it does not find the same one
    // again.
    for (size_t at = log.find("usb install printer"); at != std::string::npos; at = log.find("usb install printer", at + 1)) ++count;
    EXPECT_EQ(count, 3u);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Second", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    if (key) RegCloseKey(key);
}

}  // namespace

namespace {

using namespace ps::setup;

// The multi-function package's fax and scanner steps, called one by one.
class InstallDevices : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        ps::clock::useVirtual(133'000'000'000'000'000ull, ps::clock::Mode::Auto);
        usePackage("mf");
    }
    void TearDown() override
    {
        ps::clock::useReal();
        PackageRoot::TearDown();
    }
    void touch(std::u16string_view windowsPath)
    {
        // The file has a name and some text but no loadable code, so it serves only where a file's
        // presence is enough.
        auto file = host(windowsPath);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "a module the spooler checks for";
    }
    InstallRequest request(int method)
    {
        InstallRequest r;
        r.m_szLanguage = u"English";
        r.m_szProgramFiles = u"C:\\Program Files";
        r.m_szModel = u"VEXO KRM7300DW";
        r.m_nInstallMethod = method;
        return r;
    }
    std::vector<std::u16string> queues()
    {
        std::vector<std::u16string> names;
        DWORD needed = 0, count = 0;
        // The first call reports the bytes needed. With no queues that is 0, the second call is
        // skipped and the list stays empty. The names are copied out because the records point
        // into the local buffer.
        EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
        std::vector<BYTE> buffer(needed);
        if (needed && EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count))
            for (DWORD i = 0; i < count; ++i) names.emplace_back(ps::wview(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())[i].pPrinterName));
        return names;
    }
};

// Fax queues are the fax model and the last five characters of the printer queue's name, the whole
// name when it is shorter; a model without a fax gets none.
TEST_F(InstallDevices, NetworkFaxQueueNames)
{
    touch(u"C:\\Windows\\System32\\krm7300tcp.dll");
    touch(u"C:\\Windows\\System32\\spool\\prtprocs\\x64\\krm7300pp.dll");
    std::u16string module = u"krm7300pp.dll", processor = u"VEXO KRM7300ADN Series Processor";
    // The processor's file is put in place before this call, which registers it under the name of
    // the printer series.
    ASSERT_TRUE(AddPrintProcessorW(nullptr, nullptr, module.data(), processor.data()));
    InstallRequest r = request(2);
    // "Office printer twenty" ends in "wenty" and gives "Faxwenty"; "Lab" has three characters and
    // is taken whole. The third target has the printer-only model, so two queues are expected from
    // three targets.
    r.m_netInstallTargets = {{u"Office printer twenty", u"127.0.0.1", u"", u"VEXO KRM7300DW"},
                             {u"Lab", u"127.0.0.2", u"", u"VEXO KRM7300DW"},
                             {u"No fax here", u"127.0.0.3", u"", u"VEXO KRM7300ADN"}};
    CDlg_Install page(r, nullptr);
    page.InstallNetworkFax();
    std::vector<std::u16string> names = queues();
    // Sorted so that the check does not rest on the order of enumeration; the capital L of
    // "FaxLab" comes before the small w of "Faxwenty".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"VEXO KRM7300DW FaxLab", u"VEXO KRM7300DW Faxwenty"}));
}

// The legacy scanner step without a USB printer: no device update, every distinct scanner INF into
// the driver store; the scan application's link per device name.
TEST_F(InstallDevices, LegacyScannerInfsGoToTheStoreOnce)
{
    ps::sysinfo::overrideVersion(ps::sysinfo::parseVersion("6.0"));
    touch(u"C:\\Program Files\\VEXO\\krm7300\\Scanner\\x64\\krm7300scan.inf");
    ps::debug::clear();
    CDlg_Install page(request(2), nullptr);
    page.InstallScannerLegacy();
    // The store numbers its files from 0 here, so a second copy of the same INF would show up as
    // oem1.inf.
    EXPECT_TRUE(std::filesystem::exists(host(u"C:\\Windows\\inf\\oem0.inf")));
    EXPECT_FALSE(std::filesystem::exists(host(u"C:\\Windows\\inf\\oem1.inf")));
    const std::string log = ps::debug::contents();
    // The first and last mention are at the same place, so the name is logged no more than once;
    // the check on oem0.inf above shows that the copy did happen.
    EXPECT_EQ(log.find("krm7300scan.inf"), log.rfind("krm7300scan.inf"));
}

}  // namespace

namespace {

// The bar by timer alone: 21 after seven ticks, 27 after ten, never past 95; lower engine values
// leave it where it is.
TEST(InstallProgressBar, TimerStepsAndEngineValues)
{
    // The rows pin down where the step shrinks. Seven ticks of 3 give 21, then steps of 2 give 27
    // after ten ticks and 61 after 27, and from there steps of 1 reach 95 at tick 61, where the
    // bar stays.
    struct Case {
        int ticks;
        int value;
    } cases[] = {{1, 3}, {7, 21}, {10, 27}, {26, 59}, {27, 61}, {28, 62}, {60, 94}, {61, 95}, {200, 95}};
    for (const Case& c : cases) {
        ps::setup::InstallProgress progress;
        for (int i = 0; i < c.ticks; ++i) progress.tick();
        EXPECT_EQ(progress.value(), c.value) << c.ticks << " ticks";
    }
    ps::setup::InstallProgress progress;
    for (int i = 0; i < 10; ++i) progress.tick();
    // 25 is below the 27 reached by ticks, so it is refused and the bar keeps its place. 40 is
    // above and accepted, and the next tick goes on from there by the step of that range: 42.
    EXPECT_FALSE(progress.engineValue(25));
    EXPECT_EQ(progress.value(), 27);
    EXPECT_TRUE(progress.engineValue(40));
    progress.tick();
    EXPECT_EQ(progress.value(), 42);
    EXPECT_EQ(ps::setup::hardwareWizardTitle(u"Simplified_Chinese"), u"找到新的硬件向导");
    // A language without a title of its own gets the English one.
    EXPECT_EQ(ps::setup::hardwareWizardTitle(u"German"), u"Found New Hardware Wizard");
}

}  // namespace

namespace {

// Earlier embedded-web-server packages: an "oemN.inf" with the quoted key in "Tavrin" leaves the
// store and the root node is re-enumerated after 2,000 ms; without one nothing happens.
TEST_F(InstallEngine, EarlierEwsPackagesLeaveTheStore)
{
    // The library is put into the installed Setup folder before either call, so the two runs
    // differ only in what the store holds.
    auto difx = host(u"C:\\Program Files\\VEXO\\krm7300\\Setup\\x64\\DIFxAPI.dll.so");
    std::filesystem::create_directories(difx.parent_path());
    std::filesystem::copy_file(DIFX_PATH, difx);
    ps::debug::clear();
    ULONGLONG start = GetTickCount64();
    CleanEwsOemInfs();
    EXPECT_EQ(ps::debug::contents().find("CM_Reenumerate_DevNode"), std::string::npos);
    // On the virtual clock a wait would show as elapsed time, so 0 proves that the 2,000 ms pause
    // was left out as well.
    EXPECT_EQ(GetTickCount64() - start, 0u);

    auto source = host(u"C:\\Temp\\ews\\ews.inf");
    std::filesystem::create_directories(source.parent_path());
    std::ofstream(source) << "[Tavrin]\n\"V7700FD USB EWS Device Driver\"=EWS device\n";
    WCHAR published[260] = {};
    // The store picks the published name itself, so the test takes it from the output buffer and
    // looks for that very file before and after the clean-up.
    ASSERT_TRUE(SetupCopyOEMInfW(u"C:\\Temp\\ews\\ews.inf", nullptr, SPOST_PATH, 0, published, 260, nullptr, nullptr));
    ASSERT_TRUE(std::filesystem::exists(host(ps::wview(published))));
    start = GetTickCount64();
    CleanEwsOemInfs();
    EXPECT_FALSE(std::filesystem::exists(host(ps::wview(published))));
    EXPECT_NE(ps::debug::contents().find("CM_Reenumerate_DevNode 1"), std::string::npos);
    EXPECT_EQ(GetTickCount64() - start, 2000u);
}

}  // namespace

namespace {

// The browser control: the package's version 10 replaces a registered version 8 at its path and
// registers that file, a registered version 10 is kept, and an unreadable version is installed over.
class FlashControl : public setup_test::PackageRoot {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because the copy goes into the package folder. The test's
        // control takes the place of the package's, which fixes the version that install() brings.
        PackageRoot::SetUp();
        std::filesystem::copy_file(FLASH_PATH, host(u"D:\\pkg\\Setup\\Flash\\flash.ocx.so"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // A control file placed at `windowsPath` and registered by its own DllRegisterServer.
    void registerControl(const char* fixture, const std::u16string& windowsPath)
    {
        // The host file carries the loader's ".so" while LoadLibraryW and the registry use the
        // Windows name without it.
        auto file = host(windowsPath + u".so");
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(fixture, file);
        HMODULE module = LoadLibraryW(windowsPath.c_str());
        ASSERT_NE(module, nullptr) << GetLastError();
        auto registerServer = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
        ASSERT_NE(registerServer, nullptr);
        EXPECT_EQ(registerServer(), 0);
        // Unloaded again, since a later LoadLibraryW of the same path could otherwise give this
        // module and not the file that replaced it. The registration stays in the registry.
        FreeLibrary(module);
    }

    static constexpr const char16_t* kServerKey = u"CLSID\\{D27CDB6E-AE6D-11CF-96B8-444553540000}\\InprocServer32";

    std::u16string registeredPath()
    {
        WCHAR path[260] = {};
        // One character less than the buffer, so that the last zero remains even if the stored
        // text comes without its own. If the value cannot be read, the buffer is still all zeros
        // and the result is empty.
        DWORD size = sizeof path - sizeof(WCHAR);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kServerKey, 0, KEY_READ, &key) != 0) return {};
        RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
        RegCloseKey(key);
        return std::u16string(ps::wview(path));
    }

    void setRegisteredPath(const std::u16string& path)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, kServerKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
        // The size of a REG_SZ value is in bytes and includes the closing zero, hence one
        // character more, times two.
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), static_cast<DWORD>((path.size() + 1) * 2));
        RegCloseKey(key);
    }

    std::u16string productVersion(const std::u16string& windowsPath)
    {
        // The size is 0 for a file without readable version data, and the result is then empty.
        // The value found points into the block, so it is copied before the block goes.
        DWORD handle = 0, size = GetFileVersionInfoSizeW(windowsPath.c_str(), &handle);
        std::vector<char> block(size);
        LPVOID value = nullptr;
        UINT length = 0;
        if (!size || !GetFileVersionInfoW(windowsPath.c_str(), handle, size, block.data()) ||
            !VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductVersion", &value, &length))
            return {};
        return std::u16string(static_cast<const char16_t*>(value));
    }

    void install()
    {
        InstallRequest r;
        r.m_szLanguage = u"English";
        CDlg_Install page(r, nullptr);
        // Cleared right before the step, so that contents() afterwards holds only what the step
        // logged.
        ps::debug::clear();
        page.InstallFlashControl();
    }
};

TEST_F(FlashControl, VersionEightIsReplacedWhereItIsRegistered)
{
    const std::u16string registered = u"C:\\Windows\\System32\\Macromed\\Flash\\Flash8.ocx";
    registerControl(FLASH8_PATH, registered);
    std::u16string modulePath;
    // State 3 comes with the path of the old file, the place where the new one has to go. State 0
    // means nothing to do, and state 2, in the last test, a version that cannot be read.
    EXPECT_EQ(GetFlashControlState(modulePath), 3);
    EXPECT_TRUE(ps::equalNoCase(modulePath, registered)) << ps::to_utf8(modulePath);
    EXPECT_EQ(productVersion(registered), u"8,0,22,0");

    install();
    EXPECT_EQ(productVersion(registered), u"10,0,45,2");
    EXPECT_NE(ps::debug::contents().find("flash control: DllRegisterServer " + ps::to_utf8(registered)), std::string::npos)
        << ps::debug::contents();
    EXPECT_TRUE(ps::equalNoCase(registeredPath(), registered));
    // Replacing happens at the registered path alone; a second copy in the system folder would be
    // a mistake.
    EXPECT_FALSE(std::filesystem::exists(host(u"C:\\Windows\\System32\\flash.ocx.so")));
    EXPECT_EQ(GetFlashControlState(modulePath), 0);
}

TEST_F(FlashControl, VersionTenIsKept)
{
    const std::u16string registered = u"C:\\Windows\\System32\\Macromed\\Flash\\Flash10.ocx";
    registerControl(FLASH_PATH, registered);
    // Taken before the install so that a rewrite with equal content would show as well.
    auto written = std::filesystem::last_write_time(host(registered + u".so"));
    std::u16string modulePath;
    EXPECT_EQ(GetFlashControlState(modulePath), 0);
    EXPECT_TRUE(modulePath.empty());

    install();
    EXPECT_EQ(ps::debug::contents().find("DllRegisterServer"), std::string::npos) << ps::debug::contents();
    EXPECT_EQ(std::filesystem::last_write_time(host(registered + u".so")), written);
    EXPECT_FALSE(std::filesystem::exists(host(u"C:\\Windows\\System32\\flash.ocx.so")));
}

TEST_F(FlashControl, UnreadableOrMissingVersionsAreInstalledOver)
{
    std::u16string modulePath;
    // Not registered: the system folder under the file's own name.
    install();
    EXPECT_TRUE(ps::equalNoCase(registeredPath(), u"C:\\Windows\\System32\\flash.ocx")) << ps::to_utf8(registeredPath());
    EXPECT_EQ(productVersion(u"C:\\Windows\\System32\\flash.ocx"), u"10,0,45,2");

    // Registered at a file that is no module, or at none: the version cannot be read.
    const std::u16string broken = u"C:\\Windows\\System32\\Macromed\\Flash\\Broken.ocx";
    std::filesystem::create_directories(host(u"C:\\Windows\\System32\\Macromed\\Flash"));
    std::ofstream(host(broken + u".so")) << "not a module";
    setRegisteredPath(broken);
    // No path is reported in this state, yet the install below still writes to the registered
    // path, as the version read from it shows.
    EXPECT_EQ(GetFlashControlState(modulePath), 2);
    EXPECT_TRUE(modulePath.empty());
    install();
    EXPECT_EQ(productVersion(broken), u"10,0,45,2");
    // The registration stays while its file is gone; that counts as an unreadable version too, not
    // as a control in order.
    std::filesystem::remove(host(broken + u".so"));
    EXPECT_EQ(GetFlashControlState(modulePath), 2);
}

}  // namespace
