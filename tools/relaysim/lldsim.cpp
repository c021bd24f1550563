// A scanner library double: the exports the push-scan manager binds. Every call is logged with its
// arguments; the page (pixels, lines, colour mode as set) is delivered one line per read with bytes
// (x + 3 y) & 0xFF; a status can be set for any export by name, and the answers of the next-sheet question
// queued (2, no further sheet, once they are used up).
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "scanlink/scanlink.h"

// C linkage keeps the names unmangled and default visibility exports them, so they can be found by
// name even if the rest is built hidden.
#define LLDSIM_EXPORT extern "C" [[gnu::visibility("default")]]

namespace {

// The state shared by the control entry points and the scanner exports; lock guards every access
// to it.
struct Sim {
    std::mutex lock;
    std::string log;
    // Keyed by the full export name, such as "ScanLink_StartScan". A status stays in force until
    // it is set again, and an export without one returns 0.
    std::map<std::string, int32_t> statuses;
    int32_t colourMode = 0;
    int32_t linesRead = 0;
    int32_t pagePixels = 64, pageLines = 16;  // what GetScanParameter reports
    std::deque<int32_t> nextAnswers;  // GetNextPushStatus, then 2 (no sheet) when used up
    pCallBackFun callback = nullptr;
    void* receiver = nullptr;
} sim;

// A fixed non-null value that is handed out and never dereferenced; the exports ignore the handle
// they receive.
ScanLinkScanner* const kHandle = reinterpret_cast<ScanLinkScanner*>(0x5C4);

// Logs one line, such as "ScanLink_SetBackRotation(1)", and returns the status set for that name.
// It takes the lock itself and the mutex is not recursive, so a caller must have released it; this
// is why several exports touch the state in an inner block first.
int32_t called(const char* name, const std::string& args)
{
    std::lock_guard guard(sim.lock);
    sim.log += name;
    sim.log += "(" + args + ")\n";
    auto it = sim.statuses.find(name);
    return it == sim.statuses.end() ? 0 : it->second;
}

// The 64-bit parameter lets signed and unsigned 32-bit arguments both print with their own value.
std::string n(int64_t v) { return std::to_string(v); }

}  // namespace

// Control entry points for tests.
LLDSIM_EXPORT const char* LldSim_Log()
{
    // Static so that the returned pointer outlives the call. It holds until the next call, which
    // overwrites the text. The log is emptied here, so each call returns only what was added since
    // the one before.
    static std::string copy;
    std::lock_guard guard(sim.lock);
    copy = sim.log;
    sim.log.clear();
    return copy.c_str();
}
LLDSIM_EXPORT void LldSim_SetStatus(const char* name, int32_t status)
{
    std::lock_guard guard(sim.lock);
    sim.statuses[name] = status;
}
LLDSIM_EXPORT void LldSim_SetPage(int32_t pixels, int32_t lines)
{
    std::lock_guard guard(sim.lock);
    sim.pagePixels = pixels;
    sim.pageLines = lines;
}

// Replaces the answers still queued; a count of 0 clears the queue.
LLDSIM_EXPORT void LldSim_SetNextAnswers(const int32_t* answers, int32_t count)
{
    std::lock_guard guard(sim.lock);
    sim.nextAnswers.assign(answers, answers + count);
}

// The handle is written even when a status was set for this export. The three ways to open log
// under their own names, so a test can tell which one was used.
LLDSIM_EXPORT int32_t ScanLink_Open(const char* name, ScanLink_HANDLE* out)
{
    *out = kHandle;
    return called("ScanLink_Open", name);
}
LLDSIM_EXPORT int32_t ScanLink_Open_C(const char* name, ScanLink_HANDLE* out)
{
    *out = kHandle;
    return called("ScanLink_Open_C", name);
}
LLDSIM_EXPORT int32_t ScanLink_Open_N(const char* name, ScanLink_HANDLE* out)
{
    *out = kHandle;
    return called("ScanLink_Open_N", name);
}
LLDSIM_EXPORT int32_t ScanLink_Close(ScanLink_HANDLE) { return called("ScanLink_Close", ""); }
LLDSIM_EXPORT int32_t ScanLink_SetScanParameter(ScanLink_HANDLE, int32_t resX, int32_t resY, int32_t colorMode,
                                                int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                                                int32_t reserved, int32_t scanSrc)
{
    {
        std::lock_guard guard(sim.lock);
        sim.colourMode = colorMode;
        sim.linesRead = 0;
    }
    return called("ScanLink_SetScanParameter", n(resX) + "," + n(resY) + "," + n(colorMode) + "," + n(startX) +
                                                   "," + n(startY) + "," + n(endX) + "," + n(endY) + "," +
                                                   n(reserved) + "," + n(scanSrc));
}
// Reports the page set with LldSim_SetPage, or 64 by 16 by default, and does not derive it from
// the scan area.
LLDSIM_EXPORT int32_t ScanLink_GetScanParameter(ScanLink_HANDLE, uint32_t* pixelsPerLine, uint32_t* totalLines)
{
    {
        std::lock_guard guard(sim.lock);
        *pixelsPerLine = static_cast<uint32_t>(sim.pagePixels);
        *totalLines = static_cast<uint32_t>(sim.pageLines);
    }
    return called("ScanLink_GetScanParameter", "");
}
LLDSIM_EXPORT int32_t ScanLink_SetScanParameterAdj(ScanLink_HANDLE, ScanAdjustChannels* bright,
                                                   ScanAdjustChannels* contrast, ScanAdjustChannels* curve,
                                                   uint32_t gamma, int32_t threshold, uint32_t descreen, uint32_t fade)
{
    // Writes one channel record as {all,r,g,b}. The pointer is dereferenced, so all three records
    // must be given.
    auto rec = [](const ScanAdjustChannels* c) {
        return "{" + n(c->all) + "," + n(c->r) + "," + n(c->g) + "," + n(c->b) + "}";
    };
    return called("ScanLink_SetScanParameterAdj", rec(bright) + "," + rec(contrast) + "," + rec(curve) + "," +
                                                      n(gamma) + "," + n(threshold) + "," + n(descreen) + "," +
                                                      n(fade));
}
#ifndef LLDSIM_WITHOUT_CALLBACK
LLDSIM_EXPORT int32_t ScanLink_SetCallBackFun(ScanLink_HANDLE, pCallBackFun fn, void* receiver)
{
    {
        std::lock_guard guard(sim.lock);
        sim.callback = fn;
        sim.receiver = receiver;
    }
    // Logs whether a function was given, not its address, which could differ from run to run.
    return called("ScanLink_SetCallBackFun", fn ? "fn" : "null");
}
#endif
LLDSIM_EXPORT int32_t ScanLink_StartScan(ScanLink_HANDLE) { return called("ScanLink_StartScan", ""); }
LLDSIM_EXPORT int32_t ScanLink_ReadScanData(ScanLink_HANDLE, unsigned char* buf, int32_t len, int32_t* actLen)
{
    int32_t status = called("ScanLink_ReadScanData", n(len));
    // A failed read leaves the buffer and the length untouched and uses up no line.
    if (status != 0) return status;
    std::lock_guard guard(sim.lock);
    // Mode 0 has 1 bit per pixel, mode 1 has 8 and the others 24: a line of 64 pixels takes 8, 64
    // or 192 bytes. Odd widths are rounded up to whole bytes.
    int32_t bits = sim.colourMode == 0 ? 1 : sim.colourMode == 1 ? 8 : 24;
    int32_t lineBytes = (sim.pagePixels * bits + 7) / 8;
    int32_t y = sim.linesRead++;
    // A buffer shorter than the line gets only its beginning. The rest is lost, as the next read
    // moves on to the next line.
    int32_t count = len < lineBytes ? len : lineBytes;
    for (int32_t x = 0; x < count; ++x) buf[x] = static_cast<unsigned char>((x + 3 * y) & 0xFF);
    *actLen = count;
    return 0;
}
LLDSIM_EXPORT int32_t ScanLink_CancelScan(ScanLink_HANDLE) { return called("ScanLink_CancelScan", ""); }
LLDSIM_EXPORT int32_t ScanLink_AbortScan(ScanLink_HANDLE) { return called("ScanLink_AbortScan", ""); }
LLDSIM_EXPORT int32_t ScanLink_GetNextPushStatus(ScanLink_HANDLE)
{
    int32_t status = called("ScanLink_GetNextPushStatus", "");
    std::lock_guard guard(sim.lock);
    // Queued answers win over a status set by name, which counts only once the queue is empty.
    // With 1 and 0 queued and no status, the results are 1, 0, 2, 2 and so on.
    if (sim.nextAnswers.empty()) return status ? status : 2;
    status = sim.nextAnswers.front();
    sim.nextAnswers.pop_front();
    return status;
}
// The two output values are left as the caller had them; only the call is logged.
LLDSIM_EXPORT int32_t ScanLink_GetCurScanLineNum(ScanLink_HANDLE, int32_t*, int32_t*)
{
    return called("ScanLink_GetCurScanLineNum", "");
}
#ifndef LLDSIM_WITHOUT_TRANSFER_SIZE
LLDSIM_EXPORT int32_t ScanLink_GetCurTransferSize(ScanLink_HANDLE, int32_t*, int32_t*)
{
    return called("ScanLink_GetCurTransferSize", "");
}
#endif
LLDSIM_EXPORT int32_t ScanLink_SetBackRotation(int32_t on) { return called("ScanLink_SetBackRotation", n(on)); }
LLDSIM_EXPORT int32_t ScanLink_SetScanRelay(int32_t on) { return called("ScanLink_SetScanRelay", n(on)); }
