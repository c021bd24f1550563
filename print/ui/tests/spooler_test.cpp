// The settings record against a sandbox queue: queue information, per-user printer data, the printer
// upgrade and the driver's default record, through the spooler stand-in.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "base/errors.h"
#include "driverui/exports.h"
#include "driverui/page_services.h"
#include "driverui/printer_data.h"
#include "fs/test_root.h"
#include "record_fixture.h"
#include "registry/registry.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace driverui {
namespace {

class SandboxQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ps::spool::addDriver(driver, u"krm7300gdi.dll", u"krm7300gdiui.dll")) << GetLastError();
        ASSERT_TRUE(ps::spool::addQueue(queueName, driver, u"FILE:")) << GetLastError();
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(queueName.data(), &printer, &all));
        module = dlopen(DRIVERUI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (printer) ClosePrinter(printer);
        if (module) dlclose(module);
    }
    std::vector<BYTE> value(std::u16string name, DWORD& type)
    {
        DWORD needed = 0;
        GetPrinterDataW(printer, name.data(), &type, nullptr, 0, &needed);
        std::vector<BYTE> data(needed);
        if (GetPrinterDataW(printer, name.data(), &type, data.data(), needed, &needed) != ERROR_SUCCESS) data.clear();
        return data;
    }

    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    std::u16string driver = u"VEXO KRM7300ADN Series";
    std::u16string queueName = u"Office";
    HANDLE printer = nullptr;
    void* module = nullptr;
};

TEST_F(SandboxQueue, QueueInformationAndPerUserRecord)
{
    auto info = GetPrinterInfo(printer, 2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const PRINTER_INFO_2W*>(info.get())->pDriverName), driver);
    WCHAR name[MAX_PATH] = {};
    GetPrinterName(printer, name);
    EXPECT_EQ(std::u16string(name), queueName);

    const XPSDEVMODE record = testing::defaultRecord();
    ASSERT_TRUE(WriteDriverPrinterData(printer, &record, sizeof record, PrinterDataPair::PrivateDevmode));
    auto [sizeName, dataName] = PrinterDataValueNames(PrinterDataPair::PrivateDevmode, GetShortUserName());
    DWORD type = 0;
    std::vector<BYTE> size = value(sizeName, type);
    ASSERT_EQ(size.size(), 4u);
    EXPECT_EQ(type, REG_DWORD);
    DWORD stored;
    std::memcpy(&stored, size.data(), 4);
    EXPECT_EQ(stored, 5608u);
    std::vector<BYTE> data = value(dataName, type);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(data.size(), sizeof record);
    EXPECT_EQ(std::memcmp(data.data(), &record, sizeof record), 0);
}

TEST_F(SandboxQueue, UpgradeWritesTheVersionRecord)
{
    auto upgrade = reinterpret_cast<decltype(DrvUpgradePrinter)*>(dlsym(module, "DrvUpgradePrinter"));
    ASSERT_NE(upgrade, nullptr);
    DRIVER_UPGRADE_INFO_1 info{queueName.data(), nullptr};
    ASSERT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
    DWORD type = 0;
    std::vector<BYTE> data = value(u"PrinterData", type);
    const std::vector<BYTE> fresh = {0x00, 0x06, 0x08, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(data, fresh);

    // An older record keeps no more than its own size field says.
    const BYTE old[8] = {0x00, 0x05, 0x05, 0x00, 0xAA, 0xBB, 0xCC, 0xDD};
    WriteDriverPrinterData(printer, old, sizeof old, PrinterDataPair::Printer);
    ASSERT_TRUE(upgrade(1, reinterpret_cast<LPBYTE>(&info)));
    data = value(u"PrinterData", type);
    const std::vector<BYTE> upgraded = {0x00, 0x06, 0x08, 0x00, 0xAA, 0, 0, 0};
    EXPECT_EQ(data, upgraded);
}

TEST_F(SandboxQueue, DriverDefaultRecordIsNamedAfterTheDriver)
{
    auto convert = reinterpret_cast<decltype(DrvConvertDevMode)*>(dlsym(module, "DrvConvertDevMode"));
    ASSERT_NE(convert, nullptr);
    XPSDEVMODE out;
    std::memset(&out, 0xEE, sizeof out);
    LONG size = sizeof out;
    ASSERT_TRUE(convert(queueName.data(), nullptr, &out.dmPublic, &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(size, 5608);
    EXPECT_EQ(std::u16string(out.dmPublic.dmDeviceName), u"VEXO KRM7300ADN Series");
    EXPECT_EQ(out.dmPrivate.Signature, kOemSignature);
    WCHAR missing[] = u"No such queue";
    EXPECT_FALSE(convert(missing, nullptr, &out.dmPublic, &size, CDM_DRIVER_DEFAULT));
}

}  // namespace
}  // namespace driverui
