// Headless MessageBoxW/A: the box goes to the debug sink, the answer comes from a test-filled queue.
#include "base/message_box.h"

#include <deque>
#include <mutex>

#include "base/debug.h"
#include "base/format.h"
#include "base/text.h"

namespace {

// Answers message boxes without showing a window of its own. The exported functions end in show,
// which hands the box to an optional presenter, logs it, picks the answer and stores a record. One
// mutex guards the queue, the records and the presenter, so they can be set and read from other
// threads. An answer must be queued before show looks at the queue, which it does only after the
// presenter returns.
struct Answers {
    std::mutex lock;
    std::deque<int> queue;
    std::vector<ps::message_box::Record> records;
    ps::message_box::Presenter presenter = nullptr;
};

Answers& answers()
{
    static auto* a = new Answers;  // never destroyed: a box may be shown from a static destructor
    return *a;
}

int show(HWND owner, std::u16string text, std::u16string caption, UINT type)
{
    ps::message_box::Shown box{std::move(caption), std::move(text), ps::message_box::buttonsOf(type)};
    ps::message_box::Presenter presenter;
    {
        auto& a = answers();
        std::lock_guard guard(a.lock);
        // Copied out so that the presenter runs without the lock. It may then queue the answer for
        // this very box or open another one; both take the same mutex and would deadlock if it
        // were held.
        presenter = a.presenter;
    }
    if (presenter) presenter(owner, type, box);
    std::string captionText = ps::to_utf8(box.caption), bodyText = ps::to_utf8(box.text);
    ps::debug::write(ps::format("MessageBox(0x%X) %.*s: %.*s\n", type, static_cast<int>(captionText.size()), captionText.data(),
                                static_cast<int>(bodyText.size()), bodyText.data()));
    auto& a = answers();
    std::lock_guard guard(a.lock);
    // With nothing queued the first button answers, so MB_YESNO gives IDYES. A queued value is
    // used once and returned as it is.
    int answer = ps::message_box::firstButton(type);
    if (!a.queue.empty()) {
        answer = a.queue.front();
        a.queue.pop_front();
    }
    ps::message_box::Record record{owner, box.caption, box.text, type, {}, answer};
    for (auto& b : box.buttons) record.buttons.push_back(b.second);
    // Stored after the presenter has returned, so a box opened from inside it is recorded before
    // this one.
    a.records.push_back(std::move(record));
    return answer;
}

}  // namespace

namespace ps::message_box {

void queueAnswer(int answer)
{
    auto& a = answers();
    std::lock_guard guard(a.lock);
    a.queue.push_back(answer);
}

void clearAnswers()
{
    auto& a = answers();
    std::lock_guard guard(a.lock);
    a.queue.clear();
}

std::vector<Record> records()
{
    auto& a = answers();
    std::lock_guard guard(a.lock);
    return a.records;
}

void clearRecords()
{
    auto& a = answers();
    std::lock_guard guard(a.lock);
    a.records.clear();
}

// Null turns presenting off. A show that has already copied the old pointer still calls it.
void setPresenter(Presenter presenter)
{
    auto& a = answers();
    std::lock_guard guard(a.lock);
    a.presenter = presenter;
}

std::vector<std::pair<int, std::u16string>> buttonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}};
    default: return {{IDOK, u"OK"}};
    }
}

// Must agree with the first entry buttonsOf gives for the same type. The mask drops icon and
// default-button flags, so MB_DEFBUTTON2 does not change the answer.
int firstButton(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    case MB_CANCELTRYCONTINUE: return IDCANCEL;
    default: return IDOK;
    }
}

}  // namespace ps::message_box

extern "C" int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return show(owner, std::u16string(ps::wview(text)), caption ? std::u16string(ps::wview(caption)) : u"Error", type);
}

extern "C" int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD)
{
    // The language id is dropped, as the button labels are fixed.
    return MessageBoxW(owner, text, caption, type);
}

extern "C" int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // A null caption becomes "Error", while an empty one stays empty.
    return show(owner, ps::to_utf16(text ? text : ""), ps::to_utf16(caption ? caption : "Error"), type);
}
