// The settings record against a sandbox queue: queue information, per-user printer data, the printer
// upgrade and the driver's default record, through the spooler stand-in.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "device/named_pipe.h"
#include "driverui/exports.h"
#include "driverui/page_services.h"
#include "driverui/printer_data.h"
#include "driverui/setting_stores.h"
#include "driverui/settings_file.h"
#include "fs/test_root.h"
#include "record_fixture.h"
#include "registry/registry.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace driverui {
namespace {

// Runs the settings code against a queue in a scoped test root. The fixture registers the driver,
// adds and opens the queue and loads the driver's module; the tests then call linked functions
// directly and driver exports through addresses from dlsym. Printer data a call has stored is read
// back through value() and compared byte for byte or field by field. For the deletion test, two
// ClosePipe servers listen on the pipes and collect what arrives in one shared list under one
// mutex.
class SandboxQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ps::spool::addDriver(driver, u"krm7300gdi.dll", u"krm7300gdiui.dll")) << GetLastError();
        ASSERT_TRUE(ps::spool::addQueue(queueName, driver, u"FILE:")) << GetLastError();
        // The tests write printer data through this handle, and on Windows that needs administer
        // access, which opening without defaults does not ask for.
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(queueName.data(), &printer, &all));
        // What gets loaded is the path installDriverUi returns, not DRIVERUI_LIBRARY itself.
        // RTLD_LOCAL keeps the module's symbols out of the global scope, so the tests fetch
        // exports from this handle.
        module = dlopen(testing::installDriverUi(DRIVERUI_LIBRARY).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp has failed, so either handle may still be
        // null here.
        if (printer) ClosePrinter(printer);
        if (module) dlclose(module);
    }
    // Asks twice: the first call passes no buffer and just learns the length, the second fills a
    // vector of that length. A failed read gives an empty vector, so callers check the size before
    // they use the bytes.
    std::vector<BYTE> value(std::u16string name, DWORD& type)
    {
        DWORD needed = 0;
        GetPrinterDataW(printer, name.data(), &type, nullptr, 0, &needed);
        std::vector<BYTE> data(needed);
        if (GetPrinterDataW(printer, name.data(), &type, data.data(), needed, &needed) != ERROR_SUCCESS) data.clear();
        return data;
    }

    // Members are built in this order and destroyed in reverse, so the root exists before the
    // settings world is set up and is still there when that world goes away.
    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    // The two names are non-const because the printer calls and DRIVER_UPGRADE_INFO_1 take
    // writable string pointers.
    std::u16string driver = u"VEXO KRM7300ADN Series";
    std::u16string queueName = u"Office";
    HANDLE printer = nullptr;
    void* module = nullptr;
};

TEST_F(SandboxQueue, QueueInformationAndPerUserRecord)
{
    auto info = GetPrinterInfo(printer, 2);
    ASSERT_NE(info, nullptr);
    // The strings of a PRINTER_INFO_2W lie in the same buffer as the structure, so the name is
    // copied while info still owns it.
    EXPECT_EQ(std::u16string(reinterpret_cast<const PRINTER_INFO_2W*>(info.get())->pDriverName), driver);
    WCHAR name[MAX_PATH] = {};
    GetPrinterName(printer, name);
    EXPECT_EQ(std::u16string(name), queueName);

    const XPSDEVMODE record = testing::defaultRecord();
    ASSERT_TRUE(WriteDriverPrinterData(printer, &record, sizeof record, PrinterDataPair::PrivateDevmode));
    // The write above was given no value names. The lookup works because the names follow from the
    // pair kind and the short user name, so both sides must arrive at the same two.
    auto [sizeName, dataName] = PrinterDataValueNames(PrinterDataPair::PrivateDevmode, GetShortUserName());
    DWORD type = 0;
    std::vector<BYTE> size = value(sizeName, type);
    ASSERT_EQ(size.size(), 4u);
    EXPECT_EQ(type, REG_DWORD);
    DWORD stored;
    std::memcpy(&stored, size.data(), 4);
    // The literal pins the record's layout: together with the sizeof comparison below, it makes a
    // change in the size of XPSDEVMODE fail here.
    EXPECT_EQ(stored, 5608u);
    std::vector<BYTE> data = value(dataName, type);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(data.size(), sizeof record);
    EXPECT_EQ(std::memcmp(data.data(), &record, sizeof record), 0);
}

TEST_F(SandboxQueue, UpgradeWritesTheVersionRecord)
{
    // decltype takes the signature from the declared export, so the cast follows the header while
    // the address comes from the loaded module.
    auto upgrade = reinterpret_cast<decltype(DrvUpgradePrinter)*>(dlsym(module, "DrvUpgradePrinter"));
    ASSERT_NE(upgrade, nullptr);
    DRIVER_UPGRADE_INFO_1 info{queueName.data(), nullptr};
    ASSERT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
    DWORD type = 0;
    std::vector<BYTE> data = value(u"PrinterData", type);
    // The second little-endian word is the record's size, 8, which is the length of this array.
    // The four bytes after the header start as zeros.
    const std::vector<BYTE> fresh = {0x00, 0x06, 0x08, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(data, fresh);

    // An older record keeps no more than its own size field says.
    const BYTE old[8] = {0x00, 0x05, 0x05, 0x00, 0xAA, 0xBB, 0xCC, 0xDD};
    WriteDriverPrinterData(printer, old, sizeof old, PrinterDataPair::Printer);
    ASSERT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
    data = value(u"PrinterData", type);
    // The old size word is 5, so the four header bytes and 0xAA count as the old record. The
    // header is rewritten with size 8; 0xBB, 0xCC and 0xDD lie past the old size and come back as
    // zeros although they had been stored.
    const std::vector<BYTE> upgraded = {0x00, 0x06, 0x08, 0x00, 0xAA, 0, 0, 0};
    EXPECT_EQ(data, upgraded);
}

TEST_F(SandboxQueue, DriverDefaultRecordIsNamedAfterTheDriver)
{
    auto convert = reinterpret_cast<decltype(DrvConvertDevMode)*>(dlsym(module, "DrvConvertDevMode"));
    ASSERT_NE(convert, nullptr);
    XPSDEVMODE out;
    // The fill makes sure that a name or signature the driver left unwritten cannot match by
    // chance.
    std::memset(&out, 0xEE, sizeof out);
    LONG size = sizeof out;
    // The pointer is to the public part, but size covers the whole record, so the private part is
    // filled as well. No input record is passed, because a driver default does not start from one.
    ASSERT_TRUE(convert(queueName.data(), nullptr, &out.dmPublic, &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(size, 5608);
    EXPECT_EQ(std::u16string(out.dmPublic.dmDeviceName), u"VEXO KRM7300ADN Series");
    EXPECT_EQ(out.dmPrivate.Signature, kOemSignature);
    WCHAR missing[] = u"No such queue";
    // The size still holds 5608 from the call above, so the buffer is large enough and the unknown
    // queue name is what makes this call fail.
    EXPECT_FALSE(convert(missing, nullptr, &out.dmPublic, &size, CDM_DRIVER_DEFAULT));
}

// A pipe server of the print processor's helpers: it keeps the first message it gets.
class ClosePipe {
public:
    // The socket is bound and listening before the constructor returns, so a client can connect as
    // soon as the object exists. The checks are EXPECT because a fatal gtest assertion cannot be
    // used in a constructor.
    ClosePipe(const char16_t* name, std::vector<std::string>& order, std::mutex& lock) : order_(order), lock_(lock), name_(name)
    {
        auto path = ps::device::pipeSocketOf(name);
        // SOCK_SEQPACKET keeps message boundaries, so one recv returns one message and not a piece
        // of a stream.
        fd_ = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        thread_ = std::thread([this] {
            for (;;) {
                int c = ::accept(fd_, nullptr, nullptr);
                // This is the way out when no message came: the destructor's shutdown makes the
                // blocked accept fail.
                if (c < 0) return;
                unsigned char buffer[64];
                ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                ::close(c);
                // A client that connects and leaves without sending does not use up the server; it
                // goes back to waiting.
                if (n <= 0) continue;
                char hex[3];
                std::string text;
                // The comma joins both steps into one loop body. Three characters hold two hex
                // digits and the terminator, and the unsigned buffer keeps bytes from 0x80 up from
                // being sign-extended.
                for (ssize_t i = 0; i < n; ++i) std::snprintf(hex, sizeof hex, "%02x", buffer[i]), text += hex;
                std::lock_guard<std::mutex> g(lock_);
                order_.push_back(ps::to_utf8(name_) + " " + text);
                return;
            }
        });
    }
    // The order matters: shutdown wakes a thread still waiting in accept, join waits for it to
    // end, and the descriptor is closed after that so its number cannot be reused while the thread
    // may still use it.
    ~ClosePipe()
    {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }

private:
    // The list and the mutex belong to the caller and must outlive the server, since its thread
    // writes to them until it is joined.
    std::vector<std::string>& order_;
    std::mutex& lock_;
    std::u16string name_;
    int fd_ = -1;
    std::thread thread_;
};

// With the resource library beside the module the paper names are written: the table's, then each
// custom paper's with its size in whole millimetres.
TEST_F(SandboxQueue, CustomPaperNamesCarryTheirSizeInMillimetres)
{
    auto caps = reinterpret_cast<decltype(DrvDeviceCapabilities)*>(dlsym(module, "DrvDeviceCapabilities"));
    ASSERT_NE(caps, nullptr);
    // The count of 29 below holds if Label is the sole custom paper, so earlier settings are
    // cleared first.
    ASSERT_TRUE(ResetSettingsFile());
    CusPaperSettingStore store;
    // The sizes agree with 600 units to the inch: 2362 / 600 * 25.4 is 99.99 and 3496 / 600 * 25.4
    // is 148.00, which appear in the name as 100 and 148.
    CUSTOMPAPER label{2362, 3496, {u'L'}, 0, 0, 288, 1, 2362.f, 3496.f};
    ASSERT_TRUE(store.Add(u"Label", &label, 0));
    // DC_PAPERNAMES uses fixed slots of 64 characters, so name i begins at 64 * i. With 28 table
    // papers, the custom one begins at 1792.
    std::vector<char16_t> names(64 * 29, u'x');
    ASSERT_EQ(caps(printer, driver.data(), DC_PAPERNAMES, names.data(), nullptr), 29u);
    for (int i = 0; i < 28; ++i) EXPECT_NE(names[64 * i], u'\0') << i;
    EXPECT_EQ(std::u16string(names.data() + 64 * 28), u"Label (100 x 148mm)");
}

// A job whose record the driver refuses is held with the resource library's reason, string 207, cut to
// the caller's buffer, and the length the whole reason needs.
TEST_F(SandboxQueue, RefusedJobGivesTheResourceLibrarysReason)
{
    auto query = reinterpret_cast<decltype(DevQueryPrintEx)*>(dlsym(module, "DevQueryPrintEx"));
    ASSERT_NE(query, nullptr);
    XPSDEVMODE job = testing::defaultRecord();
    // This is the one field changed from the default record, and it makes the record one to
    // refuse.
    job.dmPublic.dmSize = 212;
    const std::u16string reason = u"This document cannot be printed with the settings chosen: ";
    WCHAR text[128];
    DEVQUERYPRINT_INFO info{};
    info.Level = 1;
    info.pDevMode = &job.dmPublic;
    info.pszErrorStr = text;
    info.cchErrorStr = 128;
    EXPECT_FALSE(query(&info));
    EXPECT_EQ(std::u16string(text), reason);
    // The length counts the terminator: the reason has 58 characters, so 59 are needed and the 128
    // offered hold it whole.
    EXPECT_EQ(info.cchNeeded, reason.size() + 1);
    info.cchErrorStr = 10;
    EXPECT_FALSE(query(&info));
    // Ten characters of room leave nine for text, "This docu", and one for the terminator. The
    // needed length stays at 59, so a caller can come back with a larger buffer.
    EXPECT_EQ(std::u16string(text), reason.substr(0, 9));
    EXPECT_EQ(info.cchNeeded, reason.size() + 1);
}

TEST_F(SandboxQueue, DeletionTellsBothPipeServers)
{
    auto event = reinterpret_cast<decltype(DrvPrinterEvent)*>(dlsym(module, "DrvPrinterEvent"));
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(event(queueName.data(), PRINTER_EVENT_DELETE, 0, 0));  // no servers: at once
    // Both are declared outside the inner block, so they are still there when the servers' threads
    // are joined at its end.
    std::vector<std::string> order;
    std::mutex lock;
    {
        ClosePipe xps(u"\\\\.\\pipe\\xpsnamedpipe", order, lock);
        ClosePipe duplex(u"\\\\.\\pipe\\duplexnamedpipe", order, lock);
        EXPECT_TRUE(event(queueName.data(), PRINTER_EVENT_DELETE, 0, 0));
        auto told = [&] {
            std::lock_guard<std::mutex> g(lock);
            return order.size();
        };
        // The servers record messages on their own threads, so the event may return before the
        // list is full. The wait ends at two entries or after about five seconds; leaving the
        // block earlier could shut a server down before it has read.
        for (int i = 0; i < 500 && told() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Which thread appends first is not fixed, so the list is sorted before it is compared. No
    // lock is needed here, as both threads have been joined.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"\\\\.\\pipe\\duplexnamedpipe 43006c006f00730065000000",
                                               "\\\\.\\pipe\\xpsnamedpipe 43006c006f00730065000000"}));
}

TEST_F(SandboxQueue, InitialisationStoresTheUsersRecordAndSetsThePrintProcessor)
{
    auto event = reinterpret_cast<decltype(DrvPrinterEvent)*>(dlsym(module, "DrvPrinterEvent"));
    ASSERT_NE(event, nullptr);
    auto [sizeName, dataName] = PrinterDataValueNames(PrinterDataPair::PrivateDevmode, GetShortUserName());
    // Nothing is cleared between the passes, so the cache refresh runs with a record already
    // stored and must leave the same result.
    for (INT kind : {PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_CACHE_REFRESH}) {
        ASSERT_TRUE(event(queueName.data(), kind, 0, 0));
        DWORD type = 0;
        std::vector<BYTE> size = value(sizeName, type), data = value(dataName, type);
        ASSERT_EQ(size.size(), 4u) << kind;
        // Puts the low two bytes together: 5608 is 0x15E8, stored as 0xE8 and then 0x15.
        EXPECT_EQ(size[0] | size[1] << 8, 5608);
        ASSERT_EQ(data.size(), sizeof(XPSDEVMODE));
        XPSDEVMODE stored;
        std::memcpy(&stored, data.data(), sizeof stored);
        EXPECT_EQ(std::u16string(stored.dmPublic.dmDeviceName), driver);
        EXPECT_EQ(std::u16string(stored.dmPrivate.FavoriteName), u"Default settings");  // string 202 of the library
        // Read again in each pass, after the event, because the event is what sets the print
        // processor.
        auto info = GetPrinterInfo(printer, 2);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(std::u16string(reinterpret_cast<const PRINTER_INFO_2W*>(info.get())->pPrintProcessor),
                  u"VEXO KRM7300ADN Series Processor");
    }
    WCHAR missing[] = u"No such queue";
    EXPECT_FALSE(event(missing, PRINTER_EVENT_INITIALIZE, 0, 0));
}

}  // namespace
}  // namespace driverui
