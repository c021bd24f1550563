// The crash record: a few lines of text and a backtrace, formatted on the stack and written with write(2).
#include "crash/minidump.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "base/errors.h"
#include "fs/files.h"

namespace {

// Text built in a fixed buffer: no allocation, so a fault handler may use it.
class Line {
public:
    // Text past the end of the buffer is dropped. The buffer has no terminating zero: used_ alone
    // says how much is valid.
    Line& text(const char* s)
    {
        while (*s && used_ < sizeof buffer_) buffer_[used_++] = *s++;
        return *this;
    }
    Line& number(unsigned long long value, unsigned base = 10)
    {
        // A 64-bit value needs at most 20 decimal or 16 hexadecimal digits, so 24 is enough for
        // both bases used here.
        char digits[24];
        size_t n = 0;
        // Digits come out lowest first and are copied back in reverse: 139 is stored as 9, 3, 1
        // and printed as 139. The body runs once even for zero, which prints as 0.
        do {
            digits[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value && n < sizeof digits);
        if (base == 16) text("0x");
        while (n && used_ < sizeof buffer_) buffer_[used_++] = digits[--n];
        return *this;
    }
    bool writeTo(int fd)
    {
        if (used_ < sizeof buffer_) buffer_[used_++] = '\n';
        size_t done = 0;
        while (done < used_) {
            // write(2) may take only part of the data, so the loop goes on from the first byte not
            // yet written.
            ssize_t n = ::write(fd, buffer_ + done, used_ - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        // Emptied after a full write, so the same object can build the next line.
        used_ = 0;
        return true;
    }

private:
    char buffer_[256];
    size_t used_ = 0;
};

struct SignalOf {
    DWORD code;
    int signal;
    const char* name;
};
// Has a row for each code the fault handler in exceptions.cpp produces. A code without a row still
// gets its code line, but no signal line.
constexpr SignalOf kSignals[] = {
    {EXCEPTION_ACCESS_VIOLATION, SIGSEGV, "SIGSEGV"},       {EXCEPTION_IN_PAGE_ERROR, SIGBUS, "SIGBUS"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, SIGILL, "SIGILL"},      {EXCEPTION_INT_DIVIDE_BY_ZERO, SIGFPE, "SIGFPE"},
    {EXCEPTION_INT_OVERFLOW, SIGFPE, "SIGFPE"},             {EXCEPTION_FLT_DIVIDE_BY_ZERO, SIGFPE, "SIGFPE"},
    {EXCEPTION_FLT_INEXACT_RESULT, SIGFPE, "SIGFPE"},       {EXCEPTION_FLT_INVALID_OPERATION, SIGFPE, "SIGFPE"},
    {EXCEPTION_FLT_OVERFLOW, SIGFPE, "SIGFPE"},             {EXCEPTION_FLT_UNDERFLOW, SIGFPE, "SIGFPE"},
};

}  // namespace

extern "C" BOOL MiniDumpWriteDump(HANDLE, DWORD processId, HANDLE file, MINIDUMP_TYPE type,
                                  PMINIDUMP_EXCEPTION_INFORMATION exception, PMINIDUMP_USER_STREAM_INFORMATION userStreams,
                                  PMINIDUMP_CALLBACK_INFORMATION callback)
{
    // The backtrace below is taken from the calling thread, so only this process can be recorded.
    if (processId != static_cast<DWORD>(::getpid())) return ps::fail(FALSE, ERROR_NOT_SUPPORTED);
    if (userStreams || callback) return ps::fail(FALSE, ERROR_NOT_SUPPORTED);
    const int fd = ps::fs::hostDescriptor(file);
    // No error is set here. The tests expect ERROR_INVALID_HANDLE for a handle that is not a file,
    // and it has to come from hostDescriptor.
    if (fd < 0) return FALSE;

    Line line;
    // Each line is written before the next is built, so the lines already out stay in the file if
    // a later one fails.
    bool ok = line.text("crash record").writeTo(fd) && line.text("process ").number(processId).writeTo(fd) &&
              line.text("type ").number(static_cast<unsigned>(type), 16).writeTo(fd);
    const PEXCEPTION_POINTERS pointers = exception ? exception->ExceptionPointers : nullptr;
    if (ok && exception) ok = line.text("thread ").number(exception->ThreadId).writeTo(fd);
    if (ok && pointers && pointers->ExceptionRecord) {
        const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
        const SignalOf* known = nullptr;
        for (const auto& s : kSignals)
            if (s.code == record.ExceptionCode) known = &s;
        if (known) line.text("signal ").number(static_cast<unsigned>(known->signal)).text(" ").text(known->name).writeTo(fd);
        ok = line.text("code ").number(record.ExceptionCode, 16).writeTo(fd) &&
             line.text("instruction ").number(reinterpret_cast<ULONG_PTR>(record.ExceptionAddress), 16).writeTo(fd);
        // The parameters have meaning only for the two memory faults: the first is nonzero for a
        // write, the second is the address.
        if (ok && record.NumberParameters >= 2 &&
            (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR))
            ok = line.text("fault address ")
                     .number(record.ExceptionInformation[1], 16)
                     .text(record.ExceptionInformation[0] ? " write" : " read")
                     .writeTo(fd);
    }
    if (ok) ok = line.text("backtrace").writeTo(fd);
    if (ok) {
        void* frames[64];
        // Keeps at most 64 frames. The next call writes the symbols straight to the descriptor,
        // where backtrace_symbols would allocate memory for them.
        const int count = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, count, fd);
    }
    if (!ok) return ps::fail(FALSE, ERROR_WRITE_FAULT);
    return TRUE;
}
