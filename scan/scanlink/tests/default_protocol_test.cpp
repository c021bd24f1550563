// The default platform's command protocol: reply status columns, the echoed-command rule, the feeder
// outcome, the settings write, the lock retry, the confirmation exchange, MD5 and DevErrToAPPErr.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "clock/time.h"
#include "ct_scanner.h"
#include "fs/test_root.h"
#include "md5.h"
#include "scripted_device.h"

namespace {

using mvScanApi::ScriptedScanDevice;

// Builds a bare 32-byte header as the device would send it. The length field is written exactly as
// given and no payload is added, so a caller can announce bytes that it appends itself
// (confirmAnswer) or queues separately.
std::vector<uint8_t> reply(uint32_t command, uint32_t status, uint32_t param1 = 0, uint32_t magic = asp::kMagic,
                           uint32_t length = 0)
{
    asp::AspCommandBlock b;
    b.magic = magic;
    b.command = command;
    b.status = status;
    b.param1 = param1;
    b.length = length;
    std::vector<uint8_t> bytes(asp::kBlockSize);
    asp::encode(b, bytes.data());
    return bytes;
}

std::string hex(const uint8_t* bytes, size_t n)
{
    std::string s;
    // Two digits and the terminating NUL that snprintf writes for each byte.
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        s += two;
    }
    return s;
}

TEST(Md5, AnswersTheSuiteOfItsDefinition)
{
    // The last two texts exercise the block handling. At 62 bytes the padding and the 8-byte
    // length no longer fit in the first 64-byte block, and 80 bytes span two blocks of input.
    const std::pair<const char*, const char*> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto [text, digest] : suite) {
        auto whole = asp::Md5::of(text, std::strlen(text));
        EXPECT_EQ(hex(whole.data(), 16), digest) << text;
        asp::Md5 pieces;  // fed a byte at a time
        // Single-byte updates go through the partial-block buffer: in the 80-byte text the 64th
        // call completes a block and 16 bytes remain for finish(). The empty text makes no call at
        // all, so finish() then works on a fresh object.
        for (size_t i = 0; text[i]; ++i) pieces.update(text + i, 1);
        EXPECT_EQ(hex(pieces.finish().data(), 16), digest) << text;
    }
}

// Each reply status through the three readers.
TEST(AspReplies, MapTheStatusByTheirReader)
{
    // Each row gives a wire status and the m_LastError expected from each reader, 0 meaning
    // success. Status 10, for instance, becomes 24 for an ordinary command but 6 for the feeder
    // and payload readers. The payload reader turns each non-zero status listed here into 6.
    struct Case {
        uint32_t status, ordinary, feeder, payload;
    } cases[] = {{0, 0, 0, 0},   {2, 10, 10, 6}, {6, 12, 6, 6},  {7, 12, 12, 6},
                 {8, 13, 13, 6}, {9, 21, 21, 6}, {10, 24, 6, 6}, {3, 6, 6, 6}};
    for (const auto& c : cases) {
        ScriptedScanDevice ordinary;
        ordinary.queue(reply(asp::e_UnlockScanner, c.status));
        EXPECT_EQ(ordinary.CommandResponse(asp::e_UnlockScanner), c.ordinary == 0);
        EXPECT_EQ(ordinary.m_LastError, c.ordinary) << c.status;

        ScriptedScanDevice feeder;
        feeder.queue(reply(asp::e_GetADFPaperStatus, c.status));
        asp::AspCommandBlock out;
        EXPECT_EQ(feeder.ASPCommandResponseParam(asp::e_GetADFPaperStatus, &out, sizeof out), c.feeder == 0);
        EXPECT_EQ(feeder.m_LastError, c.feeder) << c.status;

        ScriptedScanDevice payload;
        payload.queue(reply(asp::e_SetScanJobSettings, c.status));
        EXPECT_EQ(payload.SetScanJobSettings(asp::ScanSettings{}), c.payload == 0);
        EXPECT_EQ(payload.m_LastError, c.payload) << c.status;
    }
}

TEST(AspReplies, RefuseAWrongMagicOrEcho)
{
    // The error depends on the pair of commands, not on the echo alone: a cancel echoed to a lock
    // request gives 10, the code a busy status 2 also gives, while the same echo to an unlock
    // gives 7. The status is 0 in each row, so the refusal comes from the header.
    struct Case {
        uint32_t sent, echoed, magic, error;
    } cases[] = {
        {asp::e_LockScanner, asp::e_CancelScanJob, asp::kMagic, 10},  // another job holds the device
        {asp::e_UnlockScanner, asp::e_CancelScanJob, asp::kMagic, 7},
        {asp::e_LockScanner, asp::e_UnlockScanner, asp::kMagic, 7},
        {asp::e_LockScanner, asp::e_LockScanner, 0x01505341, 5},  // the magic's bytes reversed
    };
    for (const auto& c : cases) {
        ScriptedScanDevice device;
        device.queue(reply(c.echoed, 0, 0, c.magic));
        // A lock request carries its seconds in the parameter, as Lock(3) does below; the unlock
        // goes out with 0.
        EXPECT_FALSE(device.CommandResponse(c.sent, c.sent == asp::e_LockScanner ? 3 : 0));
        EXPECT_EQ(device.m_LastError, c.error);
    }
    // With nothing queued the reply cannot be read, which gives 4. A closed device gives 1 instead
    // and must fail before anything is written.
    ScriptedScanDevice silent;
    EXPECT_FALSE(silent.CommandResponse(asp::e_LockScanner, 3));
    EXPECT_EQ(silent.m_LastError, 4u);
    ScriptedScanDevice closed;
    closed.m_open = false;
    EXPECT_FALSE(closed.CommandResponse(asp::e_LockScanner, 3));
    EXPECT_EQ(closed.m_LastError, 1u);
    EXPECT_TRUE(closed.m_writes.empty());
}

TEST(AspReplies, FeederStateComesFromStatusAndParam)
{
    // With status 0 the parameter decides: 1 gives state 2 and 0 gives state 3. Statuses 1 and 9
    // both give state 1 and count as a successful query, although ASPCommandResponseParam reports
    // status 9 as error 21.
    struct Case {
        uint32_t status, param1, state;
        bool ok;
    } cases[] = {{0, 1, 2, true}, {0, 0, 3, true}, {1, 0, 1, true}, {9, 0, 1, true}};
    for (const auto& c : cases) {
        ScriptedScanDevice device;
        device.queue(reply(asp::e_GetADFPaperStatus, c.status, c.param1));
        // 99 is not an expected state, so a call that leaves the output untouched fails the
        // comparison.
        uint32_t state = 99;
        EXPECT_EQ(device.GetADFPaperStatus(&state), c.ok);
        EXPECT_EQ(state, c.state);
    }
    // A reply that echoes another command fails the query and still overwrites the output, with 0.
    // A caller therefore cannot keep its earlier value after a failure.
    ScriptedScanDevice wrong;
    wrong.queue(reply(asp::e_LockScanner, 0, 1));
    uint32_t state = 99;
    EXPECT_FALSE(wrong.GetADFPaperStatus(&state));
    EXPECT_EQ(state, 0u);
}

TEST(AspSettings, GoOutAs132BytesWithTheResolutionSubstituted)
{
    // 100, 200 and 400 are each raised by half before sending, and 300 goes out unchanged.
    // m_bResample records whether the sent value differs from the one asked for.
    for (auto [asked, sent] : {std::pair{100u, 150u}, {200u, 300u}, {400u, 600u}, {300u, 300u}}) {
        ScriptedScanDevice device;
        device.queue(reply(asp::e_SetScanJobSettings, 0));
        asp::ScanSettings settings;
        settings.Resolution = asked;
        settings.SourceFlags = 0x600;
        ASSERT_TRUE(device.SetScanJobSettings(settings));
        ASSERT_EQ(device.m_writes.size(), 1u);
        const auto& w = device.m_writes[0];
        // 132 bytes are the 32-byte header and a 100-byte payload. The header holds the command at
        // offset 4 and the payload length at 20; the resolution sits 12 bytes into the payload, at
        // offset 44.
        ASSERT_EQ(w.size(), 132u);
        EXPECT_EQ(ps::be32(w.data() + 4), 7u);
        EXPECT_EQ(ps::be32(w.data() + 20), 100u);
        EXPECT_EQ(ps::be32(w.data() + 32 + 12), sent);
        EXPECT_EQ(device.m_bResample, asked != sent ? 1 : 0);
        EXPECT_FALSE(g_bAutoDuplex);
        EXPECT_TRUE(g_bAmbitAutoDuplex);
    }
    // The loop left g_bAmbitAutoDuplex set by flags 0x600. Sending 0x400 must set the other switch
    // and also clear that one, since both are globals that outlive the device object.
    ScriptedScanDevice twoSided;
    twoSided.queue(reply(asp::e_SetScanJobSettings, 0));
    asp::ScanSettings settings;
    settings.SourceFlags = 0x400;
    twoSided.SetScanJobSettings(settings);
    EXPECT_TRUE(g_bAutoDuplex);
    EXPECT_FALSE(g_bAmbitAutoDuplex);
    // The switch is process-wide, so it is put back for the tests that run later in this process.
    g_bAutoDuplex = false;
}

// A device that stays busy: attempts 1,000 ms apart, the last the first to end after 3 s.
TEST(AspLock, RetriesABusyDeviceForThreeSeconds)
{
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    // Stamps each write with the clock and then passes it on, so the times of the lock attempts
    // can be compared with the start.
    struct Timed : ScriptedScanDevice {
        bool Write(const void* b, uint32_t n, uint32_t* c, DWORD t) override
        {
            times.push_back(GetTickCount64());
            return ScriptedScanDevice::Write(b, n, c, t);
        }
        std::vector<ULONGLONG> times;
    } busy;
    // Ten busy replies are more than the loop consumes, so it is the elapsed time that ends the
    // retries and not an empty queue.
    for (int i = 0; i < 10; ++i) busy.queue(reply(asp::e_LockScanner, 2));
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(busy.Lock(3));
    EXPECT_EQ(busy.m_LastError, 10u);
    // Attempts fall at 0, 1,000, 2,000 and 3,000 ms. The one at 2,000 is still inside the limit,
    // so one more follows.
    ASSERT_EQ(busy.times.size(), 4u);
    for (size_t i = 0; i < busy.times.size(); ++i) EXPECT_EQ(busy.times[i] - start, 1000 * i);
    EXPECT_EQ(ps::be32(busy.m_writes[0].data() + 8), 3u);  // param1: the seconds

    // Status 10 is final: Lock gives up after one attempt with 24, where the busy status 2 is
    // tried again.
    Timed locked;
    locked.queue(reply(asp::e_LockScanner, 10));
    EXPECT_FALSE(locked.Lock(3));
    EXPECT_EQ(locked.m_LastError, 24u);
    EXPECT_EQ(locked.times.size(), 1u);
    ps::clock::useReal();
}

// Lays out a full confirmation answer of 52 bytes: the header announcing 20, the nonce at offset
// 32 and the 16-byte digest at 36. The word chooses whose digest it is, so passing the host's word
// yields a well-formed answer that must be refused.
std::vector<uint8_t> confirmAnswer(const uint8_t nonce[4], const std::string& word, uint32_t status = 0)
{
    auto key = mvScanApi::confirmKey();
    auto digest = mvScanApi::confirmDigest(nonce, word, key.guid);
    auto bytes = reply(asp::e_TwoConfirm, status, 0, asp::kMagic, 20);
    bytes.insert(bytes.end(), nonce, nonce + 4);
    bytes.insert(bytes.end(), digest.begin(), digest.end());
    return bytes;
}

TEST(AspConfirm, SendsNonceAndDigestAndChecksTheDevicesAnswer)
{
    auto key = mvScanApi::confirmKey();
    const uint8_t nonce[4] = {9, 8, 7, 6};
    // Each run checks that none of the four nonce bytes sent is zero; repeating the exchange gives
    // that rule more chances to fail.
    for (int run = 0; run < 20; ++run) {
        ScriptedScanDevice device;
        device.queue(confirmAnswer(nonce, key.deviceWord));
        ASSERT_TRUE(device.TwoConfirm());
        ASSERT_EQ(device.m_writes.size(), 1u);
        const auto& w = device.m_writes[0];
        ASSERT_EQ(w.size(), 52u);
        EXPECT_EQ(hex(w.data() + 20, 4), "00000014");
        for (int i = 0; i < 4; ++i) EXPECT_NE(w[32 + i], 0);
        // The digest is recomputed from the nonce found in the packet, so the test need not know
        // in advance which nonce the host picks.
        auto expect = mvScanApi::confirmDigest(w.data() + 32, key.hostWord, key.guid);
        EXPECT_EQ(0, std::memcmp(expect.data(), w.data() + 36, 16));
    }
    // A digest over other nonce bytes, a changed digest byte, the host's word: refused with no code.
    auto otherNonce = confirmAnswer(nonce, key.deviceWord);
    otherNonce[32] = 1;
    auto changed = confirmAnswer(nonce, key.deviceWord);
    // Offset 40 is the fifth digest byte (36 + 4); flipping one bit leaves the nonce and the
    // lengths intact.
    changed[40] ^= 1;
    for (const auto& answer : {otherNonce, changed, confirmAnswer(nonce, key.hostWord)}) {
        ScriptedScanDevice device;
        device.queue(answer);
        EXPECT_FALSE(device.TwoConfirm());
        EXPECT_EQ(device.m_LastError, 0u);
    }
    // Answer lengths that cannot be a nonce and digest are not read.
    for (uint32_t length : {19u, 257u}) {
        ScriptedScanDevice device;
        device.queue(reply(asp::e_TwoConfirm, 0, 0, asp::kMagic, length));
        device.queue(std::vector<uint8_t>(300, 1));
        EXPECT_FALSE(device.TwoConfirm());
        EXPECT_EQ(device.m_at, 32u);
    }
    ScriptedScanDevice refused;
    // Nonce and digest are right here, so the refusal comes from the status alone, and unlike a
    // bad digest it leaves a code.
    refused.queue(confirmAnswer(nonce, key.deviceWord, 6));
    EXPECT_FALSE(refused.TwoConfirm());
    EXPECT_EQ(refused.m_LastError, 6u);
}

TEST(DevErrToAPPErr, MapsEveryDeviceError)
{
    // The pairs are device error and application status. The first fourteen are spelled out one by
    // one; the eight from 3 onward all fall to the general status 9.
    const std::pair<int32_t, int32_t> table[] = {{1, 12}, {4, 12}, {9, 2},   {10, 3},  {12, 6},  {13, 8},  {14, 15},
                                                 {15, 4}, {18, 14}, {19, 7}, {21, 21}, {22, 22}, {23, 27}, {24, 28},
                                                 {3, 9},  {5, 9},  {6, 9},   {7, 9},   {8, 9},   {16, 9},  {17, 9},
                                                 {20, 9}};
    for (auto [device, status] : table) EXPECT_EQ(DevErrToAPPErr(device), status) << device;
}

}  // namespace

namespace {

// A TCP device that answers once and then goes silent: the read ends after the 120,000 ms receive
// time-out with "not connected", which the platform reports as 12.
TEST(NetScanDevice, SilentDeviceTimesOutOnTheClock)
{
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is fixed, so the address varies by process to keep parallel runs apart: process id
    // 1234 gives 1234 % 200 = 34 and so 127.0.34.78.
    address.sin_addr.s_addr = htonl(0x7F000001 + static_cast<uint32_t>(::getpid() % 200) * 256 + 77);
    address.sin_port = htons(9200);
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    std::promise<void> sent;
    std::thread device([&] {
        int fd = ::accept(listener, nullptr, nullptr);
        auto bytes = reply(asp::e_LockScanner, 0);
        ::send(fd, bytes.data(), bytes.size(), 0);
        sent.set_value();
        char sink[64];
        // Holds the connection open without sending. Closing it here would end the client's read
        // by end of stream instead of by the time-out under test.
        while (::recv(fd, sink, sizeof sink, 0) > 0) {}
        ::close(fd);
    });
    char text[32];
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    std::u16string host(text, text + std::strlen(text));
    {
        // The inner scope destroys net before the join below; the device thread stays in its recv
        // loop until the client's side closes.
        mvScanApi::NetScanDevice net(host);
        ASSERT_TRUE(net.Open());
        // The reply must be sent before the clock turns virtual, or the automatic clock could run
        // through the time-out while the device thread is still working in real time.
        sent.get_future().wait();
        ps::clock::useVirtual(0, ps::clock::Mode::Auto);
        ULONGLONG start = GetTickCount64();
        EXPECT_TRUE(net.CommandResponse(asp::e_LockScanner, 3));
        uint8_t packet[32];
        EXPECT_FALSE(net.ReadExact(packet, sizeof packet, mvScanApi::kPacketTimeout));
        EXPECT_EQ(GetTickCount64() - start, 120000u);
        EXPECT_EQ(net.m_LastError, 1u);
        EXPECT_EQ(DevErrToAPPErr(static_cast<int32_t>(net.m_LastError.load())), 12);
        // The device counts as gone: later reads fail at once.
        EXPECT_FALSE(net.ReadExact(packet, sizeof packet, mvScanApi::kPacketTimeout));
        EXPECT_EQ(GetTickCount64() - start, 120000u);
        ps::clock::useReal();
    }
    ::shutdown(listener, SHUT_RDWR);
    device.join();
    ::close(listener);
}

// A reader waiting for a page that never starts gets 14 after 5 minutes, on every path.
TEST(CTScannerRead, APageThatNeverStartsEndsTheWait)
{
    ps::fs::ScopedTestRoot root;
    CTScanner scanner;
    // The area is in 1/1200 inch: 120 × 100 / 1200 = 10 pixels a side, one byte each, hence the
    // 100-byte page.
    scanner.SetScanParameter(100, 100, 1, 0, 0, 120, 120, 0, 0);  // 10 × 10 grey
    // The state is set by hand in place of a started scan, so the pool holds just the one page put
    // here. The first read empties it and the second has nothing to wait for but the time limit.
    scanner.m_state = CTScanner::State_Start;
    std::vector<uint8_t> page(100, 7);
    uint32_t put = 0;
    scanner.m_DataPoolToTwain.Put(page.data(), 100, &put);
    int32_t got = 0;
    ASSERT_EQ(scanner.ReadScanData(page.data(), 100, &got), 0);
    EXPECT_EQ(got, 100);
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(scanner.ReadScanData(page.data(), 100, &got), 14);
    EXPECT_GE(GetTickCount64() - start, 300000u);
    // The extra second leaves room for the step in which the waiting loop notices that the limit
    // has passed.
    EXPECT_LT(GetTickCount64() - start, 301000u);
    ps::clock::useReal();
    scanner.m_state = CTScanner::State_Close;
}

}  // namespace
