// Delivery: bytes reach a file, a path port, a USB device socket or a raw TCP printer as they are written.
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/text.h"
#include "spool_fixture.h"

using spooltest::SpoolFixture;

namespace {

// Prints through the public winspool calls and compares the bytes that arrive at each kind of
// destination with the bytes sent. One helper builds the payload, another runs a whole job from
// StartDocPrinterW to EndDocPrinter, and this one reads results back from the host side of the
// emulated drives. The later tests make the calls themselves where a job has to fail or stay open.
// The fixture supplies the root folder, the opening of queues and the adding of new ones.
std::string readHostFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened yields an empty string, so a missing output shows up as a
    // mismatch with the expected bytes.
    s << in.rdbuf();
    return s.str();
}

// A test document: enough bytes for several 4,096-byte pieces, with every byte value.
std::string document()
{
    std::string bytes = "\x1b%-12345X@PJL JOB\r\n";
    // 31 is odd, so each run of 256 values of i yields every byte value once. The shift moves the
    // pattern on by one per run: i = 0 gives 0 and i = 256 gives 1, so swapped or repeated pieces
    // change the result.
    for (int i = 0; i < 10000; ++i) bytes.push_back(static_cast<char>(i * 31 + (i >> 8)));
    return bytes + "\x1b%-12345X";
}

// Prints the document in 4,096-byte pieces, as the driver writes it; the job id, or 0.
DWORD print(HANDLE printer, const std::string& bytes, const char16_t* output = nullptr)
{
    std::u16string name = u"test page", out = output ? output : u"";
    // Without an output name the field is null rather than an empty string, which leaves the
    // destination to the queue's port.
    DOC_INFO_1W doc{name.data(), output ? out.data() : nullptr, nullptr};
    DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!job) return 0;
    StartPagePrinter(printer);
    for (size_t at = 0; at < bytes.size(); at += 4096) {
        // The last piece is shorter: the 10,028 bytes of document() go out as 4,096, 4,096 and
        // 1,836.
        DWORD piece = static_cast<DWORD>(std::min<size_t>(4096, bytes.size() - at)), written = 0;
        if (!WritePrinter(printer, const_cast<char*>(bytes.data() + at), piece, &written) || written != piece) return 0;
    }
    EndPagePrinter(printer);
    // The id counts as success only once the job has ended properly, so callers can read the
    // output right after a nonzero result.
    return EndDocPrinter(printer) ? job : 0;
}

class Delivery : public SpoolFixture {};

}  // namespace

TEST_F(Delivery, FileQueueWritesTheOutputNameTheNamedPortOrTheJobsPrnFile)
{
    HANDLE printer = open(u"Office Laser");
    std::string bytes = document();
    ASSERT_NE(print(printer, bytes, u"C:\\Users\\Public\\Desktop\\page.prn"), 0u);
    EXPECT_EQ(readHostFile(root_.host() / "c/Users/Public/Desktop/page.prn"), bytes);
    // With no output name the job lands in the spool folder under its own id, so the expected path
    // can only be built after printing.
    DWORD job = print(printer, "abc");
    ASSERT_NE(job, 0u);
    auto prn = *ps::fs::toHostPath(u"C:\\Windows\\System32\\spool\\PRINTERS\\" + ps::to_utf16(std::to_string(job)) + u".prn");
    EXPECT_EQ(readHostFile(prn), "abc");
    // An output that names a port goes to that port.
    job = print(printer, "def", u"FILE:");
    ASSERT_NE(job, 0u);
    prn = *ps::fs::toHostPath(u"C:\\Windows\\System32\\spool\\PRINTERS\\" + ps::to_utf16(std::to_string(job)) + u".prn");
    EXPECT_EQ(readHostFile(prn), "def");
    // An output name that leaves the root is refused before any job exists.
    std::u16string name = u"x", escape = u"C:\\..\\..\\etc\\passwd";
    DOC_INFO_1W doc{name.data(), escape.data(), nullptr};
    // Clears the error first, so the code checked below must come from this StartDocPrinterW call.
    SetLastError(0);
    EXPECT_EQ(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ClosePrinter(printer);
}

TEST_F(Delivery, PathPortRewritesItsFileForEveryJob)
{
    ASSERT_TRUE(ps::spool::addPort({u"D:\\print.prn", ps::spool::PortKind::Path}));
    addQueue(u"To File", u"D:\\print.prn");
    HANDLE printer = open(u"To File");
    // The first job is longer on purpose: if the second only overwrote the start of the file, it
    // would read "secondjob, longer".
    ASSERT_NE(print(printer, "first job, longer"), 0u);
    ASSERT_NE(print(printer, "second"), 0u);
    EXPECT_EQ(readHostFile(root_.host() / "d/print.prn"), "second");
    ClosePrinter(printer);
}

TEST_F(Delivery, FileAndTcpQueuesDeliverIdenticalBytes)
{
    std::string received = (root_.host() / "received.bin").string();
    std::string command = "python3 " SPOOL_TEST_DATA "/raw_printer.py '" + received + "'";
    FILE* server = popen(command.c_str(), "r");
    ASSERT_NE(server, nullptr);
    unsigned port = 0;
    // The script prints the port number it uses as its first output; reading it blocks until then,
    // and the port record below needs it.
    ASSERT_EQ(fscanf(server, "%u", &port), 1);
    ps::spool::PortRecord tcp{u"IP_LOCAL", ps::spool::PortKind::Tcp};
    tcp.hostName = u"localhost";
    tcp.portNumber = port;
    ASSERT_TRUE(ps::spool::addPort(tcp));
    addQueue(u"Network", u"IP_LOCAL");

    std::string bytes = document();
    HANDLE file = open(u"Office Laser");
    ASSERT_NE(print(file, bytes, u"C:\\file.prn"), 0u);
    HANDLE network = open(u"Network");
    ASSERT_NE(print(network, bytes), 0u);
    // Waits for the script to exit with status 0. Its output file is compared only after this,
    // when nothing is still writing to it.
    ASSERT_EQ(pclose(server), 0);
    EXPECT_EQ(readHostFile(received), readHostFile(root_.host() / "c/file.prn"));
    EXPECT_EQ(readHostFile(received), bytes);
    ClosePrinter(file);
    ClosePrinter(network);
}

TEST_F(Delivery, UnreachablePrintersReportNothingWritten)
{
    // Port 9 on loopback has no listener; the USB port has no device; a public address is never tried.
    ps::spool::PortRecord outside{u"IP_192.0.2.7", ps::spool::PortKind::Tcp};
    outside.ipAddress = u"192.0.2.7";
    ASSERT_TRUE(ps::spool::addPort(outside));
    ps::spool::PortRecord named{u"IP_NAMED", ps::spool::PortKind::Tcp};
    named.hostName = u"printer.example";
    ASSERT_TRUE(ps::spool::addPort(named));
    const std::pair<const char16_t*, DWORD> cases[] = {
        {u"IP_127.0.0.1", ERROR_CONNECTION_REFUSED},
        {u"USB001", ERROR_DEVICE_NOT_CONNECTED},
        {u"IP_192.0.2.7", ERROR_ACCESS_DENIED},
        {u"IP_NAMED", ERROR_BAD_NETPATH},
    };
    for (auto [port, error] : cases) {
        std::u16string queue = std::u16string(u"Q ") + port;
        addQueue(queue, port);
        HANDLE printer = open(queue);
        std::u16string name = u"doc";
        DOC_INFO_1W doc{name.data(), nullptr, nullptr};
        // Starting the document succeeds even for an unreachable printer; the failure appears at
        // the first write.
        ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        char bytes[4096] = {};
        // A nonzero start value proves that the failing call itself sets the count to 0.
        DWORD written = 12345;
        SetLastError(0);
        EXPECT_FALSE(WritePrinter(printer, bytes, sizeof bytes, &written)) << ps::to_utf8(port);
        EXPECT_EQ(written, 0u) << ps::to_utf8(port);
        EXPECT_EQ(GetLastError(), error) << ps::to_utf8(port);
        // The failed write leaves the job open, so it must still be possible to abort it.
        EXPECT_TRUE(AbortPrinter(printer));
        ClosePrinter(printer);
    }
}

TEST_F(Delivery, UsbPortWritesTheDevicesSocket)
{
    auto endpoint = ps::spool::usbEndpoint(u"USB001");
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = endpoint.string();
    // sun_path is a fixed array and must also hold the terminating null that the copy below
    // includes, so a path of exactly its size is already too long.
    if (path.size() >= sizeof address.sun_path) GTEST_SKIP() << "root path too long for a socket address";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    std::string received;
    // accept and read block, so the device side runs beside the printing thread. The loop ends
    // when the spooler closes its end of the connection.
    std::thread device([&] {
        int c = accept(listener, nullptr, nullptr);
        char buf[4096];
        for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) received.append(buf, static_cast<size_t>(n));
        close(c);
    });
    addQueue(u"Desk USB", u"USB001");
    HANDLE printer = open(u"Desk USB");
    std::string bytes = document();
    // EXPECT rather than ASSERT: returning early here would destroy a thread that is still
    // joinable, which terminates the program.
    EXPECT_NE(print(printer, bytes), 0u);
    // The thread appends to the string by reference, so it has to finish before the comparison
    // reads it.
    device.join();
    close(listener);
    EXPECT_EQ(received, bytes);
    ClosePrinter(printer);
}

TEST_F(Delivery, LiveJobsAreCountedAcrossProcessesUntilTheyEnd)
{
    HANDLE printer = open(u"Office Laser");
    std::u16string name = u"long report", out = u"C:\\long.prn";
    DOC_INFO_1W doc{name.data(), out.data(), nullptr};
    DWORD job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(job, 0u);
    // This single page end, without a page start, is what the TotalPages of 1 below counts.
    EndPagePrinter(printer);

    // Another process sees the job; a job whose process died is gone.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    if (child == 0) {
        HANDLE h = nullptr;
        std::u16string queue = u"Office Laser";
        OpenPrinterW(queue.data(), &h, nullptr);
        DWORD needed = 0, count = 0;
        // The first call has no buffer and only learns the needed size; the second fills a buffer
        // of that size.
        EnumJobsW(h, 0, 10, 1, nullptr, 0, &needed, &count);
        std::vector<BYTE> buf(needed);
        BOOL ok = EnumJobsW(h, 0, 10, 1, buf.data(), needed, &needed, &count);
        // Anything but exactly one listed job is reported as 0, which can never equal the parent's
        // job id.
        DWORD seen = ok && count == 1 ? reinterpret_cast<JOB_INFO_1W*>(buf.data())->JobId : 0;
        DOC_INFO_1W orphan{queue.data(), out.data(), nullptr};
        // Started after the listing, so that the child still counts one job.
        StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&orphan));  // never ended: the process dies
        (void)!write(pipeFds[1], &seen, sizeof seen);
        // _exit skips destructors and exit handlers, so the child neither ends its job nor tears
        // down the fixture that the parent is still using.
        _exit(0);
    }
    DWORD seen = 0;
    ASSERT_EQ(read(pipeFds[0], &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
    // The child has to be gone before the parent lists jobs, or its orphan could still count as
    // live.
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    EXPECT_EQ(seen, job);

    DWORD needed = 0, count = 0;
    EnumJobsW(printer, 0, 10, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(EnumJobsW(printer, 0, 10, 1, buf.data(), needed, &needed, &count));
    ASSERT_EQ(count, 1u);
    auto* info = reinterpret_cast<JOB_INFO_1W*>(buf.data());
    EXPECT_EQ(info->JobId, job);
    EXPECT_EQ(ps::wview(info->pDocument), u"long report");
    EXPECT_EQ(info->TotalPages, 1u);
    EXPECT_EQ(info->Position, 1u);

    ASSERT_TRUE(EndDocPrinter(printer));
    // With no job left, a null buffer of size 0 is enough and the call succeeds, unlike the sizing
    // call above.
    EXPECT_TRUE(EnumJobsW(printer, 0, 10, 1, nullptr, 0, &needed, &count));
    EXPECT_EQ(count, 0u);
    SetLastError(0);
    DWORD written = 0;
    // The handle is still open but has no document any more, so the write is refused for that
    // reason.
    EXPECT_FALSE(WritePrinter(printer, buf.data(), 1, &written));
    EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
    ClosePrinter(printer);
}
