// Headless message boxes: the line in the debug sink, queued answers, and the first button by default.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "base/message_box.h"

namespace {
// Drives message boxes without a user and checks the text they log and the button they return. The
// sink and the answer queue are shared state, so both are emptied before each test; a leftover
// answer would otherwise be taken by the next box.
struct MessageBoxTest : ::testing::Test {
    void SetUp() override
    {
        ps::debug::clear();
        ps::message_box::clearAnswers();
    }
};
}  // namespace

TEST_F(MessageBoxTest, WritesCaptionTextAndFlagsToTheDebugSink)
{
    // The logged flags are the combined value: 0x10 for the error icon plus 0x100000 for
    // right-to-left reading give 0x100010. The null caption in the next call is logged as "Error".
    MessageBoxW(nullptr, u"create D:\\dbg.log file failed!", u"error", MB_OK | MB_ICONERROR | MB_RTLREADING);
    MessageBoxA(nullptr, "Cannot open temporary file.", nullptr, MB_OK);
    EXPECT_EQ(ps::debug::contents(),
              "MessageBox(0x100010) error: create D:\\dbg.log file failed!\n"
              "MessageBox(0x0) Error: Cannot open temporary file.\n");
}

TEST_F(MessageBoxTest, AnswersComeFromTheQueueInOrderThenTheFirstButton)
{
    ps::message_box::queueAnswer(IDNO);
    ps::message_box::queueAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNOCANCEL), IDCANCEL);
    // The queue is empty by now, so the box falls back to its first button.
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", MB_YESNOCANCEL), IDYES);
}

TEST_F(MessageBoxTest, FirstButtonOfEachBoxType)
{
    // Only the button set decides the answer: MB_DEFBUTTON2 still yields IDOK, and an icon flag
    // changes nothing.
    const std::pair<UINT, int> cases[] = {
        {MB_OK, IDOK},           {MB_OKCANCEL | MB_DEFBUTTON2, IDOK}, {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_YESNOCANCEL, IDYES}, {MB_YESNO | MB_ICONQUESTION, IDYES}, {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE, IDCANCEL},
    };
    for (auto [type, answer] : cases) EXPECT_EQ(MessageBoxA(nullptr, "t", "c", type), answer) << type;
}
