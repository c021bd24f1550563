// Message maps and reflection: a class's table before its base's, notifications and colours offered
// to the control that sent them first, PreTranslateMessage for retrieved messages only, thread
// message tables, and dialog data exchange through a modal run.
#include <gtest/gtest.h>

#include "afx/afxwin.h"
#include "base/errors.h"
#include "base/handle.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "ui/uitest.h"

namespace test = ps::ui::test;

namespace {

// kAsk has an entry in both window classes and kAskBase only in the base, so their answers show
// which table was used. kPing serves the window tests and the worker thread alike.
constexpr UINT kAsk = WM_APP + 1, kAskBase = WM_APP + 2, kPing = WM_APP + 3;
constexpr int kChildId = 77;
constexpr const WCHAR* kClass = u"AfxTestWindow";

class BaseWindow : public CWnd {
public:
    // Counts kPing and lets it through. Returning TRUE would make AfxWalkPreTranslate report the
    // message as consumed, and OnPing would not be expected to run for it.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == kPing) ++pretranslated;
        return FALSE;
    }
    int created = 0, pretranslated = 0, pinged = 0;
    int commands = 0, notifies = 0, colours = 0;

    static const afx::MessageMap* GetThisMessageMap()
    {
        // The entries and the map are static because GetThisMessageMap hands out a pointer that
        // FindEntry reads after the call has returned.
        static constexpr afx::MessageEntry entries[] = {
            afx::On<WM_CREATE, &BaseWindow::OnCreate>(),
            afx::OnMessage<&BaseWindow::OnAsk>(kAsk),
            afx::OnMessage<&BaseWindow::OnAskBase>(kAskBase),
            afx::OnMessage<&BaseWindow::OnPing>(kPing),
            afx::OnCommand<&BaseWindow::OnChildClicked>(kChildId),
            afx::OnNotify<&BaseWindow::OnChildNotify>(kChildId, NM_CLICK),
            afx::On<afx::WM_CTLCOLOR, &BaseWindow::OnCtlColor>(),
        };
        // The link to the base is a function, not a map pointer: FindEntry calls it when this
        // table holds no match, and so climbs one class at a time.
        static constexpr afx::MessageMap map{&CWnd::GetThisMessageMap, entries};
        return &map;
    }
    // FindEntry starts from this virtual call. A class that defines a table but not this override
    // would have its entries skipped, because the search would begin at its base.
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    // Returning 0 lets the creation go on; -1 from WM_CREATE would make the window creation fail.
    int OnCreate(CREATESTRUCTW*)
    {
        ++created;
        return 0;
    }
    LRESULT OnAsk(WPARAM, LPARAM) { return 1; }
    LRESULT OnAskBase(WPARAM, LPARAM) { return 10; }
    LRESULT OnPing(WPARAM, LPARAM)
    {
        ++pinged;
        return 0;
    }
    void OnChildClicked() { ++commands; }
    void OnChildNotify(NMHDR*, LRESULT* result)
    {
        ++notifies;
        *result = 5;
    }
    // Black is the parent's mark: the colour test gives the button a white brush, so the returned
    // handle tells which of the two answered.
    HBRUSH OnCtlColor(CDC*, CWnd*, UINT)
    {
        ++colours;
        return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    }
};

// Its table is consulted first: kAsk answers 2 here, kAskBase still reaches the base's entry.
class DerivedWindow : public BaseWindow {
public:
    // Hides the base's static function of the same name, which is why the link to the base table
    // below is written with its class name.
    static const afx::MessageMap* GetThisMessageMap()
    {
        static constexpr afx::MessageEntry entries[] = {afx::OnMessage<&DerivedWindow::OnAskHere>(kAsk)};
        static constexpr afx::MessageMap map{&BaseWindow::GetThisMessageMap, entries};
        return &map;
    }
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    LRESULT OnAskHere(WPARAM, LPARAM) { return 2; }
};

// The mode decides who sees a notification. With None the button's own table is left out,
// ExHandled makes its handlers return TRUE and keep the message, and ExDeclined makes them return
// FALSE so that the parent's entry runs as well.
enum class Reflection { None, Plain, ExHandled, ExDeclined };

// A button that takes its own notifications in the way the case asks.
class ReflectingButton : public CButton {
public:
    Reflection mode = Reflection::None;
    int clicks = 0, notifies = 0;
    HBRUSH brush = nullptr;

    static const afx::MessageMap* GetThisMessageMap()
    {
        static constexpr afx::MessageEntry entries[] = {
            afx::OnControlReflectEx<&ReflectingButton::OnClicked>(BN_CLICKED),
            afx::OnNotifyReflectEx<&ReflectingButton::OnNotified>(NM_CLICK),
            afx::OnCtlColorReflect<&ReflectingButton::CtlColor>(),
        };
        static constexpr afx::MessageMap map{&CButton::GetThisMessageMap, entries};
        return &map;
    }
    // With None the search starts at CButton's table, so the reflecting entries are out of reach
    // although the object and its window stay the same.
    const afx::MessageMap* GetMessageMap() const override { return mode == Reflection::None ? CButton::GetMessageMap() : GetThisMessageMap(); }

private:
    BOOL OnClicked()
    {
        ++clicks;
        return mode != Reflection::ExDeclined;
    }
    // Writes 9 even when it declines. In that case the parent's OnChildNotify runs next and
    // overwrites it with 5, so the sender gets the answer of the last handler that ran.
    BOOL OnNotified(NMHDR*, LRESULT* result)
    {
        ++notifies;
        *result = 9;
        return mode != Reflection::ExDeclined;
    }
    // A null brush counts as no answer, and the parent is then asked for its colour.
    HBRUSH CtlColor(CDC*, UINT) { return brush; }
};

class MessageMaps : public ::testing::Test {
protected:
    // The window procedure is left null so that AfxRegisterClass fills in AfxWndProc. That makes
    // CreateEx treat the class as its own and tie the object to the window at the first message. A
    // repeated registration is harmless, since an existing class also gives TRUE.
    void SetUp() override
    {
        WNDCLASSW cls{};
        cls.lpszClassName = kClass;
        ASSERT_TRUE(AfxRegisterClass(&cls));
    }
    ps::fs::ScopedTestRoot root_;
};

}  // namespace

TEST_F(MessageMaps, ADerivedTableComesBeforeItsBaseAndCreationReachesIt)
{
    DerivedWindow w;
    ASSERT_TRUE(w.CreateEx(0, kClass, u"test", WS_POPUP, CRect(0, 0, 100, 50), nullptr, 0));
    // WM_CREATE is sent inside CreateEx, so this count can be 1 only if the object was tied to the
    // window before the call returned.
    EXPECT_EQ(w.created, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    EXPECT_EQ(w.SendMessage(kAsk), 2);
    EXPECT_EQ(w.SendMessage(kAskBase), 10);
    EXPECT_EQ(w.SendMessage(WM_APP + 40), 0);  // no entry: the default procedure
    // Kept aside because destroying the window clears m_hWnd, and the map must be checked for the
    // old handle too.
    HWND hwnd = w.m_hWnd;
    w.DestroyWindow();
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

// Sends the parent one WM_COMMAND and one WM_NOTIFY from a subclassed button in each mode, and
// compares what the button and the parent counted.
TEST_F(MessageMaps, NotificationsGoToTheControlsReflectedEntryFirst)
{
    struct Case {
        Reflection mode;
        int parentCommands;  // what the parent's entries see of one click and one NM_CLICK
        int parentNotifies;
        LRESULT notifyResult;
    };
    // With ExHandled the button keeps both messages: the parent counts 0 and 0 and the answer is
    // 9. With None and ExDeclined the parent counts 1 and 1 and its 5 is the answer.
    for (const Case& c : {Case{Reflection::None, 1, 1, 5}, Case{Reflection::ExHandled, 0, 0, 9}, Case{Reflection::ExDeclined, 1, 1, 5}}) {
        BaseWindow parent;
        ASSERT_TRUE(parent.CreateEx(0, kClass, u"parent", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
        HWND button = ::CreateWindowExW(0, u"Button", u"Go", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent.m_hWnd,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kChildId)), nullptr, nullptr);
        ReflectingButton child;
        child.mode = c.mode;
        // The button was made through the plain system call, so it has no object until now.
        // Without a permanent object the parent would find no child to reflect to.
        ASSERT_TRUE(child.SubclassWindow(button));
        // The messages are sent straight to the parent, as a control would send them, so each
        // round delivers exactly one of each kind.
        parent.SendMessage(WM_COMMAND, MAKEWPARAM(kChildId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        NMHDR header{button, static_cast<UINT_PTR>(kChildId), NM_CLICK};
        LRESULT answer = parent.SendMessage(WM_NOTIFY, kChildId, reinterpret_cast<LPARAM>(&header));
        EXPECT_EQ(parent.commands, c.parentCommands) << static_cast<int>(c.mode);
        EXPECT_EQ(parent.notifies, c.parentNotifies) << static_cast<int>(c.mode);
        EXPECT_EQ(answer, c.notifyResult) << static_cast<int>(c.mode);
        // Under ExDeclined the button still counts the click: declining happens after its handler
        // has run.
        EXPECT_EQ(child.clicks, c.mode == Reflection::None ? 0 : 1);
        // Destroying the parent destroys the button too, and WM_NCDESTROY detaches both objects
        // before they go out of scope.
        parent.DestroyWindow();
    }
}

TEST_F(MessageMaps, AReflectedColourWinsAndANullBrushLeavesItToTheParent)
{
    BaseWindow parent;
    ASSERT_TRUE(parent.CreateEx(0, kClass, u"parent", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    HWND button = ::CreateWindowExW(0, u"Button", u"Go", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent.m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kChildId)), nullptr, nullptr);
    ReflectingButton child;
    child.mode = Reflection::ExHandled;
    ASSERT_TRUE(child.SubclassWindow(button));
    HDC dc = ::GetDC(button);
    child.brush = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    // The button's brush comes back as the message result, and the parent's handler is not run at
    // all.
    EXPECT_EQ(parent.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button)),
              reinterpret_cast<LRESULT>(child.brush));
    EXPECT_EQ(parent.colours, 0);
    child.brush = nullptr;
    // The same message with a null brush falls through to the parent, whose black brush is
    // returned and whose count rises to 1.
    EXPECT_EQ(parent.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(button)),
              reinterpret_cast<LRESULT>(::GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(parent.colours, 1);
    ::ReleaseDC(button, dc);
    parent.DestroyWindow();
}

// A posted message is retrieved by a loop, which offers it to PreTranslateMessage before
// dispatching it. A sent one goes directly to the window procedure, so the second kPing raises
// pinged to 2 while pretranslated stays at 1.
TEST_F(MessageMaps, PreTranslateMessageSeesPostedMessagesButNeverSentOnes)
{
    BaseWindow w;
    ASSERT_TRUE(w.CreateEx(0, kClass, u"test", WS_POPUP, CRect(0, 0, 100, 50), nullptr, 0));
    w.PostMessage(kPing);
    test::pump();
    EXPECT_EQ(w.pretranslated, 1);
    EXPECT_EQ(w.pinged, 1);
    w.SendMessage(kPing);
    EXPECT_EQ(w.pretranslated, 1);
    EXPECT_EQ(w.pinged, 2);
    w.DestroyWindow();
}

namespace {

class Worker : public CWinThread {
public:
    // The object has to outlive its thread, because the test still reads m_hThread and the exit
    // code and then deletes the worker itself.
    Worker() { m_bAutoDelete = FALSE; }
    BOOL InitInstance() override { return TRUE; }
    // The value received in OnJob becomes the thread's exit code, which is how the test learns
    // that the message arrived.
    int ExitInstance() override { return seen; }
    int seen = 0;
    static const afx::MessageMap* GetThisMessageMap()
    {
        static constexpr afx::MessageEntry entries[] = {afx::OnThreadMessage<&Worker::OnJob>(kPing)};
        static constexpr afx::MessageMap map{&CWinThread::GetThisMessageMap, entries};
        return &map;
    }
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    // Stores the payload before asking the loop to quit, since ExitInstance reads it once the loop
    // has ended.
    void OnJob(WPARAM wParam, LPARAM)
    {
        seen = static_cast<int>(wParam);
        ::PostQuitMessage(0);
    }
};

}  // namespace

// The post follows the start with no wait in between, so it may come before the new thread runs
// its loop. Twenty rounds repeat that race, and each carries its own number: round 7 must end with
// exit code 7, not with one left from another round.
TEST(WinThreads, AMessagePostedRightAfterTheStartIsKept)
{
    ps::fs::ScopedTestRoot root;
    for (int round = 1; round <= 20; ++round) {
        Worker* worker = AfxBeginThread<Worker>();
        ASSERT_NE(worker, nullptr);
        EXPECT_TRUE(worker->PostThreadMessage(kPing, static_cast<WPARAM>(round), 0)) << GetLastError();
        // The time limit turns a lost message into a failed assertion, as the worker would
        // otherwise wait for it forever.
        ASSERT_EQ(::WaitForSingleObject(worker->m_hThread, 10'000), WAIT_OBJECT_0);
        DWORD code = 0;
        ::GetExitCodeThread(worker->m_hThread, &code);
        EXPECT_EQ(code, static_cast<DWORD>(round));
        delete worker;
    }
}

namespace {

// Dialog 100 of the test resources with its values exchanged: the automatic check box, the radio
// group and the edit.
class ExchangeDialog : public CDialog {
public:
    ExchangeDialog() : CDialog(100) {}
    int autoCheck = BST_CHECKED;
    // An index into the group that starts at control 1020: 1 stands for control 1021 and 2 for
    // 1022.
    int radio = 1;
    CString text = u"seed";
    int number = 0;
    bool withNumber = false;
    // The same calls serve both directions, with the exchange object deciding whether values go to
    // the controls or come back. withNumber binds the edit to the integer instead of the text, so
    // its content must then parse.
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Check(dx, 1011, autoCheck);
        DDX_Radio(dx, 1020, radio);
        if (withNumber) DDX_Text(dx, 1030, number);
        else DDX_Text(dx, 1030, text);
    }
};

}  // namespace

TEST(DataExchange, ValuesGoToTheControlsAndComeBackThroughUpdateData)
{
    ps::fs::ScopedTestRoot root;
    ExchangeDialog dialog;
    // The step is registered before DoModal because that call does not return until the dialog
    // closes. The lambda runs while the dialog is open: it checks the values that were put in,
    // changes them and presses OK.
    test::onDialog(100, [](HWND d) {
        EXPECT_EQ(test::checkState(GetDlgItem(d, 1011)), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(test::checkState(GetDlgItem(d, 1021)), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(test::text(GetDlgItem(d, 1030)), u"seed");
        // The box started checked, so one click clears it, and the member must come back as
        // BST_UNCHECKED.
        test::click(GetDlgItem(d, 1011));
        test::click(GetDlgItem(d, 1022));
        SetDlgItemTextW(d, 1030, u"Proofs");
        test::click(GetDlgItem(d, IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    test::clearSteps();
    EXPECT_EQ(dialog.autoCheck, BST_UNCHECKED);
    EXPECT_EQ(dialog.radio, 2);
    EXPECT_EQ(dialog.text, CString(u"Proofs"));
}

TEST(DataExchange, TextThatIsNoNumberKeepsTheDialogOpenWithABox)
{
    ps::fs::ScopedTestRoot root;
    // Empties the record of boxes first, so the count at the end covers this dialog alone.
    ps::message_box::clearRecords();
    ExchangeDialog dialog;
    dialog.withNumber = true;
    test::onDialog(100, [](HWND d) {
        SetDlgItemTextW(d, 1030, u"twelve");
        test::click(GetDlgItem(d, IDOK));
        EXPECT_TRUE(IsWindow(d));  // OnOK refused: the exchange failed
        // Blanks around the digits are accepted, and " 12 " is read as 12.
        SetDlgItemTextW(d, 1030, u" 12 ");
        test::click(GetDlgItem(d, IDOK));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    test::clearSteps();
    EXPECT_EQ(dialog.number, 12);
    auto boxes = ps::message_box::records();
    // One box in all: the first OK raised it, and the second went through without another.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Please enter an integer.");
}

namespace {

constexpr int kStartButton = 88;

// A window whose tip learns of the pointer only through RelayEvent in PreTranslateMessage, and whose
// table answers the tip's question for the button under the button's id.
class TipOwner : public CWnd {
public:
    CButton start;
    CToolTipCtrl tip;
    int relayed = 0;

    BOOL PreTranslateMessage(MSG* msg) override
    {
        // The range covers moves and the left, right and middle button messages up to the middle
        // button's release; the wheel lies outside it. Messages for the button arrive here as
        // well, because AfxWalkPreTranslate climbs from the message's window to its parents.
        if (msg->message >= WM_MOUSEMOVE && msg->message <= WM_MBUTTONUP) {
            ++relayed;
            tip.RelayEvent(msg);
        }
        return FALSE;
    }
    static const afx::MessageMap* GetThisMessageMap()
    {
        // The tip names its tool by window handle, yet the entry is keyed by 88: CWnd::OnNotify
        // turns the handle into the control's id before it searches.
        static constexpr afx::MessageEntry entries[] = {afx::OnNotify<&TipOwner::OnTipText>(kStartButton, TTN_GETDISPINFOW)};
        static constexpr afx::MessageMap map{&CWnd::GetThisMessageMap, entries};
        return &map;
    }
    const afx::MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

private:
    void OnTipText(NMHDR* header, LRESULT*)
    {
        // NMHDR is the first member of NMTTDISPINFOW, so the header pointer is also the pointer to
        // the whole structure. The literal assigned next has static storage and stays valid after
        // the handler returns.
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        info->lpszText = const_cast<LPWSTR>(u"Starts the job");
    }
};

constexpr ps::clock::FileTime kStart = 133'631'183'700'000'000ULL;

}  // namespace

TEST_F(MessageMaps, ATipFedByRelayEventAsksTheTableUnderTheToolsId)
{
    // With a manual clock the tip's delay passes only when the test advances time, so the result
    // does not depend on how fast the machine runs. The inner block ends the owner's life before
    // the real clock is restored.
    ps::clock::useVirtual(kStart, ps::clock::Mode::Manual);
    {
        TipOwner owner;
        ASSERT_TRUE(owner.CreateEx(0, kClass, u"owner", WS_POPUP | WS_VISIBLE, CRect(10, 10, 210, 110), nullptr, 0));
        ASSERT_TRUE(owner.start.Create(u"Button", u"Start", WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 10, 90, 40), &owner, kStartButton));
        ASSERT_TRUE(owner.tip.Create(&owner));
        // The tool is added without a text, so the tip has to ask the owner for one when it is
        // about to show.
        ASSERT_TRUE(owner.tip.AddTool(&owner.start));
        test::hover(owner.start.m_hWnd);
        test::advance(1000);
        EXPECT_GT(owner.relayed, 0);
        EXPECT_EQ(test::tooltipText(), u"Starts the job");
        owner.DestroyWindow();
    }
    ps::clock::useReal();
}
