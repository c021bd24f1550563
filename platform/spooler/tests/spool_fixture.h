// A fresh sandbox root with the recording driver installed and a queue on each kind of port.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "fs/test_root.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace spooltest {

// Builds the state each spooler test starts from: a driver, a USB port, a TCP port and one queue
// on FILE:. Google Test makes a new fixture object per test, so root_ exists before SetUp runs and
// outlasts the test body. Tests get handles through open and close them themselves.
inline std::u16string w(std::u16string_view s) { return std::u16string(s); }

class SpoolFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::u16string name = u"RECdrv", env = u"Windows x64", driver = u"RECdrv.dll", ui = u"RECui.dll";
        // Each name carries its own null, and the string's built-in terminator adds the second one
        // that ends the list.
        std::u16string deps = std::u16string(u"RECdrv.dll") + u'\0' + u"RECui.dll" + u'\0';
        DRIVER_INFO_3W info{};
        info.cVersion = 3;
        info.pName = name.data();
        info.pEnvironment = env.data();
        info.pDriverPath = driver.data();
        info.pDataFile = driver.data();
        info.pConfigFile = ui.data();
        info.pDependentFiles = deps.data();
        // Must come before any queue, since adding one with an unknown driver is refused.
        ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
        ASSERT_TRUE(ps::spool::addPort({u"USB001", ps::spool::PortKind::Usb}));
        ps::spool::PortRecord tcp{u"IP_127.0.0.1", ps::spool::PortKind::Tcp};
        tcp.ipAddress = u"127.0.0.1";
        tcp.portNumber = 9;
        ASSERT_TRUE(ps::spool::addPort(tcp));
        addQueue(u"Office Laser", u"FILE:");
    }

    // Adds a queue and closes the handle AddPrinterW gives.
    void addQueue(std::u16string name, std::u16string port, std::u16string driver = u"RECdrv")
    {
        PRINTER_INFO_2W info{};
        std::u16string processor = u"winprint";
        info.pPrinterName = name.data();
        info.pPortName = port.data();
        info.pDriverName = driver.data();
        info.pPrintProcessor = processor.data();
        HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        ASSERT_NE(h, nullptr) << GetLastError();
        ClosePrinter(h);
    }

    HANDLE open(std::u16string name)
    {
        HANDLE h = nullptr;
        // A non-fatal check, because ASSERT_ macros work only in functions returning void.
        EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr)) << GetLastError();
        return h;
    }

    ps::fs::ScopedTestRoot root_;
};

}  // namespace spooltest
