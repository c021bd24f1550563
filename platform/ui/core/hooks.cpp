// The computer-based-training hook: per thread, newest first, called before a window is activated.
#include "ui/hooks.h"

#include <algorithm>
#include <vector>

#include "base/errors.h"
#include "core_private.h"
#include "sync/thread.h"
#include "window_state.h"

namespace {

// Keeps a separate hook list for each thread, so installing, removing and running hooks affects
// only the calling thread. Activation calls the front hook, and that hook decides whether older
// ones run by calling CallNextHookEx, which follows the shared depth index.
struct Hook {
    HHOOK handle;
    HOOKPROC proc;
};

thread_local std::vector<Hook> t_hooks;  // newest first
thread_local int t_depth = 0;            // the hook being called now, for CallNextHookEx
uintptr_t g_nextHook = 0x100;

}  // namespace

namespace ps::ui::detail {

bool threadHasActivationHook() { return !t_hooks.empty(); }

bool runActivationHook(HWND hwnd)
{
    if (t_hooks.empty()) return false;
    CBTACTIVATESTRUCT info{FALSE, nullptr};
    // Restarts the chain at the newest hook, so its CallNextHookEx goes on to index 1.
    t_depth = 0;
    return t_hooks.front().proc(HCBT_ACTIVATE, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&info)) != 0;
}

}  // namespace ps::ui::detail

extern "C" HHOOK SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE, DWORD threadId)
{
    if (kind != WH_CBT || !proc || (threadId && threadId != GetCurrentThreadId()))
        return ps::fail<HHOOK>(nullptr, ERROR_INVALID_PARAMETER);
    HHOOK handle;
    {
        // The lists are per thread but the handle counter is shared, hence the lock.
        ps::ui::detail::Lock lock(ps::ui::detail::uiLock());
        handle = reinterpret_cast<HHOOK>(g_nextHook += 4);
    }
    t_hooks.insert(t_hooks.begin(), Hook{handle, proc});
    return handle;
}

extern "C" BOOL UnhookWindowsHookEx(HHOOK hook)
{
    auto removed = std::erase_if(t_hooks, [&](const Hook& h) { return h.handle == hook; });
    return removed ? TRUE : ps::fail(FALSE, ERROR_INVALID_PARAMETER);
}

extern "C" LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam)
{
    // The handle argument is ignored and t_depth gives the position. It is restored afterwards, so
    // a hook may call on more than once.
    size_t next = static_cast<size_t>(t_depth) + 1;
    if (next >= t_hooks.size()) return 0;
    int saved = t_depth;
    t_depth = static_cast<int>(next);
    LRESULT result = t_hooks[next].proc(code, wParam, lParam);
    t_depth = saved;
    return result;
}
