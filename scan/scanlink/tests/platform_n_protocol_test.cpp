// Platform N's messages against scripted replies: the status words, the two status tables, the reply
// reader's cases, the chunked reader's in-band abort and the lock's six minutes.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "platform_n_support.h"

namespace {

using scanlink::test::abortMessageN;
using scanlink::test::BandN;
using scanlink::test::imageReplyN;
using scanlink::test::MemoryScanner;
using scanlink::test::replyN;
namespace wire = scanlink::wire_n;

// Checks one message at a time how replies turn into results. Three numberings follow each other:
// the status word in the reply, the internal code from GetStatus_N or GetRespond_N, and the status
// that ReplyToStatus_N stores for the caller. "Jam", for example, is word 7, code 8 and status 6.
// The tests take the two tables first, then requests, the reply reader for each message, the bulk
// reader and the lock, with replies queued in the order they will be read.
TEST(PlatformNMessages, StatusWordsDecodeWithTheirTexts)
{
    struct Case {
        uint16_t word;
        int32_t code;
        const char* text;
    } cases[] = {
        {0, 2, nullptr}, {1, 33, "fail!"}, {2, 6, "Busy!"}, {3, 34, "not support command!"},
        {4, 35, "invalid parameter!"}, {5, 7, "ADF empty!"}, {6, 36, "ADF miss pick"}, {7, 8, "Jam"},
        {8, 37, "multi-feed"}, {9, 46, "device is warming up"}, {10, 9, "cover open!"},
        {11, 39, "need to Calibration!"}, {12, 5, "critical error!"}, {13, 13, "abort job!"},
        {14, 40, "manual duplex start!"}, {15, 41, "manual duplex end!"}, {16, 43, "One Page Image Data Start!"},
        {17, 44, "One Page Image Data End!"}, {18, 45, "Scanning end!"}, {19, 38, "Image is not ready!"},
        {20, 2, "Status is OK!!"}, {0xFFFF, 2, "Status is OK!!"},
    };
    CTScanner_N scanner;
    for (const auto& c : cases) {
        ps::debug::clear();
        EXPECT_EQ(scanner.GetStatus_N(replyN(c.word).data()), c.code) << c.word;
        if (c.text) EXPECT_NE(ps::debug::contents().find(c.text), std::string::npos) << c.word;
        else EXPECT_EQ(ps::debug::contents(), "") << c.word;
    }
    ps::debug::clear();
    // The mark differs from the valid 0x41535001 in one digit. It yields code 48 whatever the
    // status word says, here 0.
    EXPECT_EQ(scanner.GetStatus_N(replyN(0, {}, 0, 0x41535002).data()), 48);
    EXPECT_NE(ps::debug::contents().find("GetStatus_N: response = 41535002"), std::string::npos);
}

// A code either stores a status and stops the job, or changes neither. Waiting codes such as 38,
// "Image is not ready!", belong to the second group, since stopping on them would end a healthy
// job. Code 5 is the one shown to depend on the transport: 4 over USB, 12 over the network.
TEST(PlatformNMessages, ReplyCodesBecomeStatusesOrLeaveThem)
{
    struct Case {
        int32_t code;
        bool usb;
        int32_t status;  // -1: unchanged
    } cases[] = {
        {2, true, -1}, {4, true, 12}, {5, true, 4}, {5, false, 12}, {6, true, 3}, {7, true, 7}, {8, true, 6},
        {9, true, 8}, {12, true, 30}, {13, true, 30}, {16, true, 4}, {33, true, 9}, {34, true, 9}, {35, true, 29},
        {36, true, 15}, {37, true, 15}, {38, true, -1}, {39, true, 9}, {40, true, -1}, {41, true, -1}, {42, true, 12},
        {43, true, -1}, {44, true, -1}, {45, true, -1}, {46, true, 3}, {48, true, -1}, {50, true, 27}, {51, true, 30},
        {52, true, 4},
    };
    for (const auto& c : cases) {
        CTScanner_N scanner;
        scanner.m_bUSB = c.usb;
        scanner.m_state = State_Start;
        // 99 is a status outside the table, so an untouched field can be told from one that was
        // written.
        scanner.m_nLastError = 99;
        scanner.ReplyToStatus_N(c.code);
        EXPECT_EQ(scanner.m_nLastError, c.status < 0 ? 99u : uint32_t(c.status)) << c.code;
        EXPECT_EQ(scanner.m_state, c.status < 0 ? State_Start : State_Stop) << c.code;
    }
}

TEST(PlatformNMessages, AbortCausesBecomeStatuses)
{
    // The position is the cause: 1 gives 7, 3 gives 6, 4 gives 8. The last line checks that a
    // cause far beyond the table falls back to 30.
    const uint32_t expected[] = {30, 7, 15, 6, 8, 31, 30, 30, 3, 28, 28, 30, 30};
    for (uint32_t cause = 0; cause < std::size(expected); ++cause)
        EXPECT_EQ(CTScanner_N::CauseToStatus_N(cause), expected[cause]) << cause;
    EXPECT_EQ(CTScanner_N::CauseToStatus_N(0xFFFFFFFF), 30u);
}

TEST(PlatformNMessages, ARequestIsOneWriteOfHeaderAndPayload)
{
    ps::fs::ScopedTestRoot root;
    MemoryScanner m;
    JobSetting_N block;
    block.setByte(wire::kJobSource, 2);
    EXPECT_EQ(m.scanner.SendMsg_N(Msg_SetJobSetting_N, 128, block.bytes.data()), 2);
    EXPECT_EQ(m.scanner.SendMsg_N(Msg_ScanRequestStop_N, 0, nullptr), 2);
    // The failed write returns 16 and isn't recorded, so two writes remain below.
    m.stream->failNextWrite(9);
    EXPECT_EQ(m.scanner.SendMsg_N(Msg_ScanBegin_N, 0, nullptr), 16);
    auto writes = m.stream->writes();
    ASSERT_EQ(writes.size(), 2u);
    ASSERT_EQ(writes[0].size(), 140u);
    // The header is the mark 0x41535001 with its low byte first, the opcode at offset 6 and the
    // payload length at offset 8, here 0x80 = 128. With the 12 header bytes that makes the 140
    // checked above.
    const std::vector<uint8_t> head = {0x01, 0x50, 0x53, 0x41, 0, 0, 7, 0, 0x80, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(writes[0].begin(), writes[0].begin() + 12), head);
    EXPECT_EQ(writes[0][12 + wire::kJobSource], 2);
    EXPECT_EQ(writes[1], (std::vector<uint8_t>{0x01, 0x50, 0x53, 0x41, 0, 0, 3, 0, 0, 0, 0, 0}));
}

TEST(PlatformNMessages, ImageRepliesDuringAStopAndWithoutHeaders)
{
    ps::fs::ScopedTestRoot root;
    {
        // A bare header while a stop request is outstanding is success, whatever it says.
        MemoryScanner m;
        m.scanner.m_Cancel_N = 1;
        m.stream->queueReply(replyN(17));
        // Without the stop, word 17 would have decoded to 44.
        EXPECT_EQ(m.scanner.GetRespond_N(Msg_RequestImage_N), 2);
    }
    {
        // A wrong magic during a stop: 12, which the table turns into an abort.
        MemoryScanner m;
        m.scanner.m_Cancel_N = 1;
        m.stream->queueReply(replyN(0, std::vector<uint8_t>(20, 0), -1, 0x12345678));
        int32_t code = m.scanner.GetRespond_N(Msg_RequestImage_N);
        EXPECT_EQ(code, 12);
        m.scanner.ReplyToStatus_N(code);
        EXPECT_EQ(m.scanner.m_nLastError, 30u);
    }
    {
        // Without a stop, a wrong magic leaves every field as it was.
        MemoryScanner m;
        // 77 stands in for an earlier band's size; the 500 announced under the wrong mark must not
        // replace it.
        m.scanner.m_nImageSize_N = 77;
        m.stream->queueReply(replyN(0, std::vector<uint8_t>(20, 0), 500, 0x12345678));
        EXPECT_EQ(m.scanner.GetRespond_N(Msg_RequestImage_N), 48);
        EXPECT_EQ(m.scanner.m_nImageSize_N, 77u);
    }
    {
        // The image header in a transfer of its own, and a length below 20 announcing nothing.
        MemoryScanner m;
        auto reply = imageReplyN(0, BandN{6, 40, 8, 100}, 0);
        // Seven is less than the 20 bytes of the image header that the length has to cover, so
        // taking 20 off would wrap around; the size has to come out as 0.
        ps::put_le32(&reply[wire::kHeaderLength], 7);
        m.stream->queueReply({reply.begin(), reply.begin() + 12});
        m.stream->queueReply({reply.begin() + 12, reply.end()});
        EXPECT_EQ(m.scanner.GetRespond_N(Msg_RequestImage_N), 2);
        EXPECT_EQ(m.scanner.m_ImageDataHeader.PixelsPerRow, 100u);
        EXPECT_EQ(m.scanner.m_ImageDataHeader.DataType, 6);
        EXPECT_EQ(m.scanner.m_nImageSize_N, 0u);
    }
    {
        // An abort reply records its cause and clears the header.
        MemoryScanner m;
        m.scanner.m_ImageDataHeader.PixelsPerRow = 5;
        m.stream->queueReply(abortMessageN(13, 4));
        EXPECT_EQ(m.scanner.GetRespond_N(Msg_RequestImage_N), 13);
        EXPECT_EQ(m.scanner.m_bAbortScan, 1);
        // The abort message carries cause 4, stored already translated to status 8.
        EXPECT_EQ(m.scanner.m_nRootCause, 8u);
        EXPECT_EQ(m.scanner.m_ImageDataHeader.PixelsPerRow, 0u);
    }
}

TEST(PlatformNMessages, JobSettingAndPaperReplies)
{
    ps::fs::ScopedTestRoot root;
    MemoryScanner m;
    std::vector<uint8_t> block(128, 0);
    block[wire::kJobReso] = 4;
    // "Jam" on the job-setting query is taken as success, and its block is kept.
    m.stream->queueReply(replyN(7, block));
    // Word 7 would normally decode to code 8; for this message the reader returns 2 instead.
    EXPECT_EQ(m.scanner.GetRespond_N(Msg_GetJobSetting_N), 2);
    EXPECT_EQ(m.scanner.m_ScanParameterFromFW.byte(wire::kJobReso), 4);
    // The paper reply in two transfers; "ADF empty!" clears the paper flag; the source counts from 1.
    m.scanner.m_bPaperPresent = 1;
    // The header announces four payload bytes but brings none, so the reader has to fetch them
    // with a second read. The 3 they hold becomes source 2.
    m.stream->queueReply(replyN(5, {}, 4));
    m.stream->queueReply({3, 0, 0, 0});
    EXPECT_EQ(m.scanner.GetRespond_N(Msg_GetPaperDetected_N), 7);
    EXPECT_EQ(m.scanner.m_bPaperPresent, 0);
    EXPECT_EQ(m.scanner.m_nSource, 2);
    // A short payload is no valid reply.
    m.stream->queueReply(replyN(0, {}, 128));
    m.stream->queueReply({1, 2, 3});
    // 128 bytes were announced and three came, which gives code 52.
    EXPECT_EQ(m.scanner.GetRespond_N(Msg_GetJobSetting_N), 52);
}

// The same stream failure means different things by message. Status 14 while waiting for the turn
// gives 40, which leaves the job running, but on the unlock it gives 42, which ends it with 12,
// and on the lock 52, which ends it with 4.
TEST(PlatformNMessages, FailedReadsGiveTheirCodeByMessageAndTransport)
{
    ps::fs::ScopedTestRoot root;
    struct Case {
        int32_t msg;
        int32_t streamStatus;  // 0: an empty transfer
        bool usb;
        int32_t code;
    } cases[] = {
        {Msg_Status_N, 14, true, 40},  // still waiting for the turn
        {Msg_Status_N, 12, true, 4},
        {Msg_ScanEnd_N, 14, true, 16},
        {Msg_UnLockScanResource_N, 14, true, 42},
        {Msg_UnLockScanResource_N, 12, true, 4},
        {Msg_UnLockScanResource_N, 9, true, 5},
        {Msg_UnLockScanResource_N, 0, false, 4},
        {Msg_RequestImage_N, 9, false, 4},
        {Msg_LockScanResource_N, 14, true, 52},
        {Msg_ScanBegin_N, 0, true, 52},
    };
    for (const auto& c : cases) {
        MemoryScanner m(c.usb);
        // An empty transfer is a read that succeeds with no bytes, a separate case from a read
        // that fails.
        if (c.streamStatus) m.stream->failNextRead(c.streamStatus);
        else m.stream->queueReply({});
        EXPECT_EQ(m.scanner.GetRespond_N(c.msg), c.code) << c.msg << " " << c.streamStatus;
    }
}

TEST(PlatformNMessages, EndAndUnlockRepliesWithAnAbort)
{
    ps::fs::ScopedTestRoot root;
    MemoryScanner m;
    // The header announces 20 bytes and the next transfer brings them; the cause, 9, comes first
    // and is stored as status 28. The job's own status is 30, so the two fields differ.
    m.stream->queueReply(replyN(13, {}, 20));
    m.stream->queueReply(std::vector<uint8_t>{9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(m.scanner.GetRespond_N(Msg_ScanEnd_N), 13);
    EXPECT_EQ(m.scanner.m_nRootCause, 28u);
    EXPECT_EQ(m.scanner.m_nLastError, 30u);
    // Once the device has aborted, its abort answer to the unlock is success.
    m.scanner.m_bAbortScan = 1;
    m.stream->queueReply(replyN(13));
    EXPECT_EQ(m.scanner.GetRespond_N(Msg_UnLockScanResource_N), 2);
    m.stream->queueReply(replyN(1));
    // Word 1 alone would decode to 33; while the abort flag is set, the unlock reports it as the
    // abort code 13.
    EXPECT_EQ(m.scanner.GetRespond_N(Msg_UnLockScanResource_N), 13);
}

TEST(PlatformNMessages, AnAbortAmongTheImageBytesIsTakenOut)
{
    ps::fs::ScopedTestRoot root;
    MemoryScanner m;
    std::vector<uint8_t> first(70'000), second(30'000);
    // The two parts use different steps, so bytes that are shifted, swapped or overwritten by the
    // abort message show up in the comparison.
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(i * 13 + 1);
    m.stream->queueReply(first);
    m.stream->queueReply(abortMessageN(13, 3));
    m.stream->queueReply(second);
    std::vector<uint8_t> buffer(100'000);
    uint32_t got = 0;
    // The abort doesn't fail the read: the rest of the band is still collected, and the second
    // part has to follow the first at offset 70,000 without a gap. Only the flag and the cause, 3
    // translated to 6, record what happened.
    EXPECT_EQ(m.scanner.Read_N(buffer.data(), 100'000, &got), 2);
    EXPECT_EQ(got, 100'000u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), buffer.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), buffer.begin() + 70'000));
    EXPECT_EQ(m.scanner.m_bAbortScan, 1);
    EXPECT_EQ(m.scanner.GetCancelCause(), 6);
    // A stream failure is the stream's own status; a read of at most 64 KiB returns one transfer.
    m.stream->queueReply({1, 2, 3});
    EXPECT_EQ(m.scanner.Read_N(buffer.data(), 1000, &got), 2);
    EXPECT_EQ(got, 3u);
    m.stream->failNextRead(12);
    EXPECT_EQ(m.scanner.Read_N(buffer.data(), 1000, &got), 12);
}

// Silence and "Busy!" are treated differently: without a valid answer the request is repeated
// until the time runs out, while a busy reply ends the attempt at once with code 6.
TEST(PlatformNMessages, TheLockGivesUpAfterSixMinutesOfSilenceButNotOnBusy)
{
    ps::fs::ScopedTestRoot root;
    ps::clock::useVirtual(0, ps::clock::Mode::Auto);
    {
        MemoryScanner m;
        ULONGLONG start = GetTickCount64();
        EXPECT_EQ(m.scanner.LockScanResource_N(), 52);
        EXPECT_GE(GetTickCount64() - start, 360'000u);
        EXPECT_LT(GetTickCount64() - start, 362'000u);
        // One request at the start and one more for each of the 360 seconds make 361.
        EXPECT_EQ(m.stream->writes().size(), 361u);
    }
    {
        MemoryScanner m;
        m.stream->queueReply({1, 2});  // a short reply is no answer either
        m.stream->queueReply(replyN(2));
        EXPECT_EQ(m.scanner.LockScanResource_N(), 6);
        // The second request was sent because of the two-byte reply; after the busy answer no
        // third one follows.
        EXPECT_EQ(m.stream->writes().size(), 2u);
    }
    // Both scanners are gone by now, so neither sees the clock change. The checks above are
    // EXPECTs, so a failure doesn't skip this line.
    ps::clock::useReal();
}

}  // namespace
