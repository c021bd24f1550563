// Headless MessageBoxW/A: the box goes to the debug sink, the answer comes from a test-filled queue.
#include "base/message_box.h"

#include <deque>
#include <mutex>

#include "base/debug.h"
#include "base/format.h"
#include "base/text.h"

namespace {

struct Answers {
    std::mutex lock;
    std::deque<int> queue;
};

Answers& answers()
{
    static auto* a = new Answers;  // never destroyed: a box may be shown from a static destructor
    return *a;
}

int show(std::string_view text, std::string_view caption, UINT type)
{
    ps::debug::write(ps::format("MessageBox(0x%X) %.*s: %.*s\n", type, static_cast<int>(caption.size()), caption.data(),
                                static_cast<int>(text.size()), text.data()));
    auto& a = answers();
    std::lock_guard guard(a.lock);
    if (a.queue.empty()) return ps::message_box::firstButton(type);
    int answer = a.queue.front();
    a.queue.pop_front();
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

extern "C" int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type)
{
    return show(ps::to_utf8(ps::wview(text)), caption ? ps::to_utf8(ps::wview(caption)) : "Error", type);
}

extern "C" int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    return show(text ? text : "", caption ? caption : "Error", type);
}
