// A sandbox with a fake USB printer on USB001 and the queue "ACL Test" on that port.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/errors.h"
#include "device/device_table.h"
#include "driverui/acl.h"
#include "fake_printer.h"
#include "fs/test_root.h"
#include "spool/winspool.h"

namespace acltest {

class AclFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        printer_ = startFake(1);
        addQueue(u"ACL Test", u"USB001");
        handle_ = open(u"ACL Test");
    }
    void TearDown() override
    {
        if (handle_) ClosePrinter(handle_);
        servers_.clear();
    }

    // A fake printer registered with the given "Port Number", served until the test ends.
    fakeprinter::FakePrinter* startFake(DWORD portNumber, bool ipp = false, bool dot4 = false)
    {
        auto printer = std::make_unique<fakeprinter::FakePrinter>(fakeprinter::FakePrinter::Options{});
        std::u16string path = fakeprinter::registerInterface(portNumber, ipp, dot4);
        EXPECT_FALSE(path.empty());
        auto* raw = printer.get();
        servers_.push_back(std::make_unique<Served>(std::move(printer), ps::device::endpointOf(path)));
        return raw;
    }

    void addQueue(const std::u16string& queue, const std::u16string& port)
    {
        std::string error;
        ASSERT_TRUE(fakeprinter::addQueue(queue, port, error)) << error;
    }

    HANDLE open(std::u16string queue)
    {
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(queue.data(), &h, nullptr)) << GetLastError();
        return h;
    }

    void script(const char* text, fakeprinter::FakePrinter* printer = nullptr)
    {
        std::string error;
        auto parsed = fakeprinter::Script::parse(text, error);
        ASSERT_TRUE(parsed) << error;
        (printer ? printer : printer_)->setScript(std::move(*parsed));
    }

    // The printer's log of the conversation just ended.
    std::string lastConversation(size_t number) const
    {
        EXPECT_TRUE(printer_->waitForConversations(number));
        auto all = printer_->conversations();
        return all.empty() ? std::string() : all.back();
    }

    ps::fs::ScopedTestRoot root_;
    fakeprinter::FakePrinter* printer_ = nullptr;
    HANDLE handle_ = nullptr;
    driverui::DeviceSettings settings_;

private:
    struct Served {
        Served(std::unique_ptr<fakeprinter::FakePrinter> p, const std::filesystem::path& endpoint)
            : printer(std::move(p)), server(*printer, endpoint)
        {
        }
        std::unique_ptr<fakeprinter::FakePrinter> printer;
        fakeprinter::FakePrinterServer server;
    };
    std::vector<std::unique_ptr<Served>> servers_;
};

// The conversation framing around a request: universal exit, ACL line ... universal exit.
inline const std::string kPrologue = "1b252d313233343558" "40504a4c20454e544552204c414e47554147453d41434c0d0a";
inline const std::string kExit = "1b252d313233343558";

}  // namespace acltest
