// Handle maps: which object stands for which window, DC or menu.
#include "handle_maps.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "afx/app.h"
#include "afx/gdi.h"
#include "afx/wnd.h"
#include "ui/message_loop.h"

namespace afx::handles {

namespace {

// The lock protects the table, not the objects in it. A pointer that permanent() returns is used
// after the lock is released, so the object's lifetime is up to the caller.
struct Permanent {
    std::mutex lock;
    std::unordered_map<HWND, CWnd*> objects;
};

Permanent& permanentMap()
{
    static Permanent* map = new Permanent;  // windows may outlive static destruction order
    return *map;
}

// A wrapper that owns nothing: it only names the handle.
class TemporaryWnd : public CWnd {
public:
    explicit TemporaryWnd(HWND hwnd) { m_hWnd = hwnd; }
    // Clears the handle before the base destructor runs, so dropping a wrapper leaves the real
    // window untouched.
    ~TemporaryWnd() override { m_hWnd = nullptr; }
};

class TemporaryDC : public CDC {
public:
    explicit TemporaryDC(HDC dc) { m_hDC = dc; }
    ~TemporaryDC() override { m_hDC = nullptr; }
};

struct Temporaries {
    std::map<HWND, std::unique_ptr<CWnd>> windows;
    std::map<HDC, std::unique_ptr<CDC>> dcs;
    std::map<HMENU, std::unique_ptr<CMenu>> menus;
};
// Per thread, so no lock is needed; a wrapper must not be handed to another thread, whose use of
// it this thread's idle cleanup would cut short.
thread_local Temporaries t_temporaries;
thread_local bool t_preTranslate = false;

}  // namespace

CWnd* permanent(HWND hwnd)
{
    auto& map = permanentMap();
    std::lock_guard guard(map.lock);
    auto it = map.objects.find(hwnd);
    return it == map.objects.end() ? nullptr : it->second;
}

void add(HWND hwnd, CWnd* wnd)
{
    auto& map = permanentMap();
    std::lock_guard guard(map.lock);
    map.objects[hwnd] = wnd;
}

void remove(HWND hwnd, CWnd* wnd)
{
    auto& map = permanentMap();
    std::lock_guard guard(map.lock);
    auto it = map.objects.find(hwnd);
    // Erases the entry if it still belongs to this object. The handle may meanwhile stand for
    // another object, whose entry must stay.
    if (it != map.objects.end() && it->second == wnd) map.objects.erase(it);
}

// Repeated calls give the same wrapper until the next cleanup. Unlike the DC and menu forms, a
// null handle gets a wrapper here too, so the result is not null.
CWnd* temporary(HWND hwnd)
{
    auto& slot = t_temporaries.windows[hwnd];
    if (!slot) slot = std::make_unique<TemporaryWnd>(hwnd);
    return slot.get();
}

CDC* temporary(HDC dc)
{
    if (!dc) return nullptr;
    auto& slot = t_temporaries.dcs[dc];
    if (!slot) slot = std::make_unique<TemporaryDC>(dc);
    return slot.get();
}

CMenu* temporary(HMENU menu)
{
    if (!menu) return nullptr;
    auto& slot = t_temporaries.menus[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}

// Replaces all three maps at once; every pointer the thread got from temporary() is invalid
// afterwards.
void clearTemporaries() { t_temporaries = Temporaries{}; }

void installPreTranslate()
{
    // Both AfxWinMain and Run call this, so the flag makes the second call on a thread do nothing.
    if (t_preTranslate) return;
    t_preTranslate = true;
    ps::ui::setPreTranslate([](MSG& msg) { return AfxPreTranslateMessage(&msg) != FALSE; });
}

}  // namespace afx::handles
