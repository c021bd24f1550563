// Spooler entry points not written yet: each says so on the debug sink and fails loudly.
#include "base/debug.h"
#include "base/errors.h"
#include "spool/winspool.h"

namespace {
// Stands in for the winspool entry points by sending each of them through one helper, which writes
// the function's name to the debug sink and hands back a failure value. The helper deduces its
// return type from that value, so each entry point picks what its own callers read as failure:
// FALSE, a null handle, a job id of 0 or an error code. The parameters are unnamed and stay
// untouched, so buffers and counts passed in keep their old contents.
template <class T>
T notYet(const char* name, T result)
{
    ps::debug::write(std::string("spooler: ") + name + " is not written yet\n");
    return ps::fail(result, ERROR_CALL_NOT_IMPLEMENTED);
}
}  // namespace

extern "C" BOOL OpenPrinterW(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW) { return notYet("OpenPrinterW", FALSE); }
extern "C" BOOL ClosePrinter(HANDLE) { return notYet("ClosePrinter", FALSE); }
// The cast makes T a HANDLE; a bare nullptr would deduce std::nullptr_t instead.
extern "C" HANDLE AddPrinterW(LPWSTR, DWORD, LPBYTE) { return notYet("AddPrinterW", static_cast<HANDLE>(nullptr)); }
extern "C" BOOL DeletePrinter(HANDLE) { return notYet("DeletePrinter", FALSE); }
extern "C" BOOL GetPrinterW(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD) { return notYet("GetPrinterW", FALSE); }
extern "C" BOOL SetPrinterW(HANDLE, DWORD, LPBYTE, DWORD) { return notYet("SetPrinterW", FALSE); }
extern "C" BOOL EnumPrintersW(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) { return notYet("EnumPrintersW", FALSE); }
extern "C" BOOL GetPrinterDriverW(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD) { return notYet("GetPrinterDriverW", FALSE); }
extern "C" BOOL AddPrinterDriverW(LPWSTR, DWORD, LPBYTE) { return notYet("AddPrinterDriverW", FALSE); }
extern "C" BOOL GetPrinterDriverDirectoryW(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD) { return notYet("GetPrinterDriverDirectoryW", FALSE); }
// The printer data calls return the error code itself, where 0 means success, so FALSE here would
// tell the caller that the data was read.
extern "C" DWORD GetPrinterDataW(HANDLE, LPWSTR, LPDWORD, LPBYTE, DWORD, LPDWORD) { return notYet("GetPrinterDataW", ERROR_CALL_NOT_IMPLEMENTED); }
extern "C" DWORD SetPrinterDataW(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD) { return notYet("SetPrinterDataW", ERROR_CALL_NOT_IMPLEMENTED); }
extern "C" BOOL EnumPortsW(LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) { return notYet("EnumPortsW", FALSE); }
extern "C" BOOL EnumJobsW(HANDLE, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) { return notYet("EnumJobsW", FALSE); }
extern "C" BOOL XcvDataW(HANDLE, LPCWSTR, LPBYTE, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) { return notYet("XcvDataW", FALSE); }
// A job id of 0 is the failure result of this call.
extern "C" DWORD StartDocPrinterW(HANDLE, DWORD, LPBYTE) { return notYet("StartDocPrinterW", DWORD(0)); }
extern "C" BOOL StartPagePrinter(HANDLE) { return notYet("StartPagePrinter", FALSE); }
extern "C" BOOL EndPagePrinter(HANDLE) { return notYet("EndPagePrinter", FALSE); }
extern "C" BOOL WritePrinter(HANDLE, LPVOID, DWORD, LPDWORD) { return notYet("WritePrinter", FALSE); }
extern "C" BOOL EndDocPrinter(HANDLE) { return notYet("EndDocPrinter", FALSE); }
extern "C" BOOL AbortPrinter(HANDLE) { return notYet("AbortPrinter", FALSE); }
