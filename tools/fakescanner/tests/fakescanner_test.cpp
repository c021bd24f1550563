// fakescanner --platform raw: the script played on a usbscan connection and on TCP, and the exchange log.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "device/overlapped.h"
#include "device/usbscan.h"
#include "fs/files.h"
#include "fs/test_child.h"
#include "fs/test_root.h"
#include "sync/event.h"
#include "sync/thread.h"

// Each test runs the fake scanner as a separate program and plays the host against it, through
// Windows-style device calls or a plain TCP socket. Most tests hand it a script through start(),
// then compare the data, the error codes and finally the exchange log with what the script should
// produce. The fake writes its log on its own time, so logOf() polls for the expected number of
// lines before the text is compared. Commands that are meant to end by themselves go through the
// shell and are judged by their exit status.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Holds the sandbox root and the running fake for one test; script.txt and log.txt lie directly in
// that root.
class FakeScanner : public ::testing::Test {
protected:
    // The caller's arguments end up between the fixed platform choice and the script and log
    // paths. A failed ASSERT here returns from this helper only, so the test body still goes on.
    void start(std::vector<std::string> args, const std::string& script)
    {
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the program starts.
        std::ofstream(root.host() / "script.txt") << script;
        args.insert(args.end(), {"--script", (root.host() / "script.txt").string(), "--log", (root.host() / "log.txt").string()});
        args.insert(args.begin(), {FAKESCANNER_PATH, "--platform", "raw"});
        ASSERT_TRUE(fake.start(std::move(args)));
    }
    std::string log()
    {
        // A log that does not exist yet reads as an empty string, which lets logOf() simply try
        // again.
        std::ifstream in(root.host() / "log.txt");
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The log once `lines` lines are in it (the fake writes after the host has moved on).
    std::string logOf(size_t lines)
    {
        // Up to 500 tries 10 ms apart, so about five seconds. After that the log is returned as it
        // stands, and the caller's comparison shows what is missing.
        for (int i = 0; i < 500; ++i) {
            std::string text = log();
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) return text;
            ::usleep(10'000);
        }
        return log();
    }

    // Declared before `fake` and so destroyed after it: the root object outlives the one that
    // holds the running program.
    ps::fs::ScopedTestRoot root;
    ps::fs::ReadyProgram fake;
};

TEST_F(FakeScanner, PlaysItsScriptOnAUsbscanPort)
{
    start({"--usb", "5", "--vid", "0x1111", "--pid", "0x2222"},
          "recv 4\nsend 0a0b\nsend-zlp\nfail 433\nsend ff\nrecv 1\n");
    HANDLE h = CreateFileW(u"\\\\.\\Usbscan5", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DEVICE_DESCRIPTOR descriptor{};
    DWORD n = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &descriptor, sizeof descriptor, &n, nullptr));
    EXPECT_EQ(descriptor.usVendorId, 0x1111);
    USBSCAN_TIMEOUT timeout{30, 30, 30};
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_SET_TIMEOUT, &timeout, sizeof timeout, nullptr, 0, &n, nullptr));
    ASSERT_TRUE(WriteFile(h, "\x01\x02\x03\x04", 4, &n, nullptr));
    char buffer[16];
    // A read ends with the script's transfer and not with a full buffer: 16 bytes are asked for
    // and the two of "send 0a0b" arrive.
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 2u);
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 0u);  // the zero-length transfer
    // The step's number comes back as the last error. The failure uses up only this one read, and
    // the next gets the ff of the following step.
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(GetLastError(), 433u);
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 1u);
    ASSERT_TRUE(WriteFile(h, "\x09", 1, &n, nullptr));
    CloseHandle(h);
    // Eight lines, because neither the descriptor query nor the failed read leaves one, while the
    // zero-length transfer is logged with no bytes after its endpoint.
    EXPECT_EQ(logOf(8), "OPEN\nIOCTL SET_TIMEOUT 30 30 30\nH2D 01 01020304\nD2H 81 0a0b\nD2H 81 \nD2H 81 ff\nH2D 01 09\nCLOSE\n");
}

TEST_F(FakeScanner, UnplugTakesTheDeviceAway)
{
    start({"--usb", "6"}, "unplug\n");
    HANDLE h = CreateFileW(u"\\\\.\\Usbscan6", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DEVICE_DESCRIPTOR descriptor{};
    DWORD n = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_GET_DEVICE_DESCRIPTOR, nullptr, 0, &descriptor, sizeof descriptor, &n, nullptr));
    EXPECT_EQ(descriptor.usVendorId, 0xF0E0);  // the maker's id by default
    char buffer[4];
    EXPECT_FALSE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    CloseHandle(h);
    // Waiting for the program to end makes the next check certain to run after its exit; an
    // earlier open might still find the port.
    fake.wait();  // the unplugged device ends the fake
    EXPECT_EQ(CreateFileW(u"\\\\.\\Usbscan6", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST_F(FakeScanner, PlaysItsScriptOnTcp)
{
    // The port comes from the process id and lies in 20000 to 39999, so test processes running
    // side by side seldom collide: id 45678 gives 25678. The connect below repeats the same sum.
    std::string address = "127.0.0.1:" + std::to_string(20000 + ::getpid() % 20000);
    start({"--tcp", address}, "recv 3\nsend 414243\nclose\n");
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(static_cast<uint16_t>(20000 + ::getpid() % 20000));
    ::inet_pton(AF_INET, "127.0.0.1", &in.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
    ::send(fd, "xyz", 3, 0);
    char buffer[8];
    // MSG_WAITALL asks for all 8 bytes, so getting 3 also shows that the script's close step ended
    // the stream.
    EXPECT_EQ(::recv(fd, buffer, sizeof buffer, MSG_WAITALL), 3);
    ::close(fd);
    EXPECT_EQ(logOf(4), "OPEN\nH2D tcp 78797a\nD2H tcp 414243\nCLOSE\n");
}

TEST_F(FakeScanner, RefusesBadScriptsAndNonLoopbackAddresses)
{
    // "g" is no hex digit, so the script must be turned down with status 2 before anything is
    // played.
    std::ofstream(root.host() / "bad.txt") << "send 0g\n";
    std::string bad = "PRINTSUITE_ROOT=" + root.host().string() + " " + FAKESCANNER_PATH + " --platform raw --usb 1 --script " +
                      (root.host() / "bad.txt").string() + " 2>/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
    std::string far = std::string(FAKESCANNER_PATH) + " --platform raw --tcp 10.0.0.1 2>/dev/null";
    EXPECT_EQ(WEXITSTATUS(std::system(far.c_str())), 2);
}

TEST_F(FakeScanner, TheButtonSendsOnTheInterruptPipe)
{
    start({"--usb", "4"}, "event 5601\n");
    auto press = [&](const std::string& arguments) {
        // Runs a second copy of the program in the same root, which is how it finds the fake
        // already running. The checks below expect status 0 for a delivered press, 1 when nobody
        // receives it and 2 for bad arguments.
        std::string command = "PRINTSUITE_ROOT=" + root.host().string() + " " + FAKESCANNER_PATH + " press " + arguments + " 2>/dev/null";
        return WEXITSTATUS(std::system(command.c_str()));
    };
    // Nobody has the device open: the press is lost and said so.
    EXPECT_EQ(press("4 56020100020000"), 1);
    HANDLE h = CreateFileW(u"\\\\.\\Usbscan4", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped{};
    // Manual reset and not signalled at first; the same event serves both waits.
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BYTE buffer[12];
    DWORD returned = 0;
    auto next = [&] {
        // The direct result is ignored because an overlapped wait reports FALSE with
        // ERROR_IO_PENDING. `buffer` and `overlapped` must stay alive until GetOverlappedResult
        // has blocked for the event, and `returned` then cuts the 12-byte buffer to what came: 2
        // bytes first, 7 the second time.
        DeviceIoControl(h, IOCTL_WAIT_ON_DEVICE_EVENT, nullptr, 0, buffer, sizeof buffer, &returned, &overlapped);
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
        EXPECT_TRUE(GetOverlappedResult(h, &overlapped, &returned, TRUE));
        return std::vector<BYTE>(buffer, buffer + returned);
    };
    // The script's step, then the button of the running fake.
    EXPECT_EQ(next(), (std::vector<BYTE>{0x56, 0x01}));
    logOf(2);  // the connection is open on the fake's side
    EXPECT_EQ(press("4 56020100020000"), 0);
    EXPECT_EQ(next(), (std::vector<BYTE>{0x56, 0x02, 0x01, 0x00, 0x02, 0x00, 0x00}));
    CloseHandle(overlapped.hEvent);
    CloseHandle(h);
    EXPECT_EQ(logOf(4), "OPEN\nD2H 83 5601\nD2H 83 56020100020000\nCLOSE\n");
    // Malformed presses and a port no fake serves.
    EXPECT_EQ(press("4 560"), 2);
    EXPECT_EQ(press("4 zz"), 2);
    // Status 2 shows that port 127 is refused as an argument, while port 9 below is well formed
    // and merely unserved.
    EXPECT_EQ(press("127 56"), 2);
    EXPECT_EQ(press("9 56"), 1);
}

}  // namespace
