// The unhandled-exception filter: the process's fault signals are caught and handed to it as exceptions.
#include "crash/exceptions.h"

#include <execinfo.h>
#include <signal.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// A filter that waits on a lock the faulting code held would keep a dead program alive: the alarm's
// default action ends the process after this long.
constexpr unsigned kFilterSeconds = 5;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};

// The handler's own stack, so that a fault from running out of stack can still be reported.
alignas(16) char g_handlerStack[64 * 1024];

DWORD exceptionCode(const siginfo_t& info)
{
    switch (info.si_signo) {
    case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS: return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    default: break;
    }
    switch (info.si_code) {
    case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
    case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
    case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
    case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
    case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
    default: return EXCEPTION_FLT_INVALID_OPERATION;
    }
}

// The faulting instruction, and whether a memory fault was a write (the page-fault error code's bit 1).
void faultDetails(const void* context, const siginfo_t& info, PVOID& instruction, bool& write)
{
    instruction = info.si_addr;
    write = false;
#if defined(__x86_64__)
    if (context) {
        const auto* uc = static_cast<const ucontext_t*>(context);
        instruction = reinterpret_cast<PVOID>(uc->uc_mcontext.gregs[REG_RIP]);
        write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
    }
#else
    (void)context;
#endif
}

void onFault(int signal, siginfo_t* info, void* context)
{
    ::alarm(kFilterSeconds);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = exceptionCode(*info);
    bool write = false;
    faultDetails(context, *info, record.ExceptionAddress, write);
    if (signal == SIGSEGV || signal == SIGBUS) {
        record.NumberParameters = 2;
        record.ExceptionInformation[0] = write ? 1 : 0;
        record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
    }
    EXCEPTION_POINTERS pointers{&record, static_cast<PCONTEXT>(context)};
    LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
    const LONG answer = filter ? filter(&pointers) : EXCEPTION_CONTINUE_SEARCH;
    ::alarm(0);
    if (answer == EXCEPTION_CONTINUE_EXECUTION) return;

    // The process ends as the signal ends it, so its parent sees the fault, but without a core file: the
    // filter has written what there is to keep.
    struct rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void takeOverSignals()
{
    // The backtrace routine loads its unwinder on first use, which allocates: done here, not in a handler.
    void* frame[1];
    ::backtrace(frame, 1);

    stack_t stack{};
    stack.ss_sp = g_handlerStack;
    stack.ss_size = sizeof g_handlerStack;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&action.sa_mask);
    for (int s : kFaultSignals) ::sigaction(s, &action, nullptr);
}

}  // namespace

extern "C" LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    static std::once_flag once;
    std::call_once(once, takeOverSignals);
    return g_filter.exchange(filter);
}
