// What the ScanLink tests share: a sandbox with the library's configuration staged as an installed
// model would have it, and a fake usbscan device served from a thread.
#pragma once

#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "device/endpoint.h"
#include "device/device_table.h"
#include "device/usbscan.h"
#include "fs/folders.h"
#include "fs/test_root.h"
#include "profile/profile.h"
#include "settings.h"

namespace scanlink::test {

// A root with the library "C:\Windows\twain_32\VEXO\<model>\<prefix>lldx64.dll" and "C:\Windows\<prefix>.ini".
class StagedRoot {
public:
    explicit StagedRoot(std::u16string prefix = u"TST", std::u16string model = u"model1") : prefix_(prefix)
    {
        CreateDirectoryW(u"C:\\Windows\\twain_32", nullptr);
        CreateDirectoryW(u"C:\\Windows\\twain_32\\VEXO", nullptr);
        CreateDirectoryW((u"C:\\Windows\\twain_32\\VEXO\\" + model).c_str(), nullptr);
        setOwnModulePathForTest(u"C:\\Windows\\twain_32\\VEXO\\" + model + u"\\" + prefix + u"lldx64.dll");
        set(u"TWAIN", u"File Prefix", prefix);
    }
    ~StagedRoot() { setOwnModulePathForTest({}); }

    std::u16string ini() const { return u"C:\\Windows\\" + prefix_ + u".ini"; }
    void set(const char16_t* section, const std::u16string& key, const std::u16string& value) const
    {
        WritePrivateProfileStringW(section, key.c_str(), value.c_str(), ini().c_str());
    }

private:
    ps::fs::ScopedTestRoot root_;
    std::u16string prefix_;
};

// A usbscan device plugged in as port N, served by `play` on every connection.
class FakeUsbDevice {
public:
    FakeUsbDevice(unsigned port, WORD vid, WORD pid, std::function<void(int)> play,
                  const char* pipes = "0x81,0x01,0x83i")
        : port_(port), listener_(ps::device::endpointOf(ps::device::usbscan::devicePath(port)))
    {
        ps::device::usbscan::Description d;
        d.vendorId = vid;
        d.productId = pid;
        d.pipes = *ps::device::usbscan::parsePipes(pipes);
        ps::device::usbscan::plug(port, d);
        thread_ = std::thread([this, play = std::move(play)] {
            for (int fd; (fd = listener_.accept()) >= 0;) {
                ++connections;
                if (play) play(fd);
                else while (ps::device::usbscan::readFrame(fd)) {}
                ::close(fd);
            }
        });
    }
    ~FakeUsbDevice()
    {
        listener_.shutDown();
        thread_.join();
        ps::device::usbscan::unplug(port_);
    }
    std::atomic<int> connections{0};

private:
    unsigned port_;
    ps::device::EndpointListener listener_;
    std::thread thread_;
};

}  // namespace scanlink::test
