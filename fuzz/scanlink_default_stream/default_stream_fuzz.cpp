// ScanDevice::Scan on arbitrary device bytes: every job must end with its end event, each delivered
// block must lie inside the bytes handed over, and nothing may be read or written outside the buffers.
//
// Input: byte 0 picks the two-sided mode (bits 0-1: none, SourceFlags 0x400, 0x600), the resolution
// reduction (bit 2), a small job buffer (bit 3, 4 KiB instead of 2 MiB, so the chunk rule is met
// with small inputs) and the page-file models (bit 4 Ambit, bit 5 Lumo A3, bit 6 its page-swap mode);
// the rest is the job stream after the start command's reply.
#include <cstddef>
#include <cstdint>

#include "fs/test_root.h"
#include "job_parser.h"
#include "scripted_device.h"

namespace {

int onEvent(void* context, int32_t event, int32_t value, unsigned char* data)
{
    auto* ends = static_cast<int*>(context);
    if (event == 9) ++*ends;
    if (event == 4 && value != 28) __builtin_trap();
    if (event == 5 && value > 0) {
        volatile uint8_t sum = 0;
        for (int32_t i = 0; i < value; i += 997) sum = sum + data[i];
        sum = sum + data[value - 1];
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A job stream of a few pages; longer inputs only repeat its messages.
    if (size < 1 || size > (1u << 20)) return 0;
    static ps::fs::ScopedTestRoot root;
    mvScanApi::ScriptedScanDevice device;
    int ends = 0;
    device.m_pCallBack = onEvent;
    device.m_pCallBackContext = &ends;
    g_bAutoDuplex = (data[0] & 3) == 1;
    g_bAmbitAutoDuplex = (data[0] & 3) == 2;
    g_bAmbitMode = (data[0] & 16) != 0;
    g_bLumoA3Mode = (data[0] & 32) != 0;
    device.m_nPageSwap = (data[0] & 64) ? 1 : 0;
    if (data[0] & 4) {
        device.m_bResample = 1;
        device.m_nDeviceResolution = 300;
        device.m_nRequestedResolution = 200;
    }
    asp::AspCommandBlock started;
    started.command = asp::e_StartScanJob;
    uint8_t reply[asp::kBlockSize];
    asp::encode(started, reply);
    device.queue(reply, sizeof reply);
    device.queue(data + 1, size - 1);
    uint32_t bufferSize = (data[0] & 8) ? 4096 : mvScanApi::kJobBufferSize;
    // One job context for the whole run: its 2 MiB buffer made and poisoned anew each time would cost
    // more than the parse.
    static mvScanApi::ScanJobContext ctx;
    ctx.settings = {};
    ctx.lastHeader = {};
    ctx.device = &device;
    uint8_t* buffer = ctx.buffer.get();
    mvScanApi::CScanReceiver receiver;
    device.Scan(&receiver, buffer, bufferSize, &ctx);
    if (ends != 1) __builtin_trap();
    g_bAutoDuplex = g_bAmbitAutoDuplex = g_bAmbitMode = g_bLumoA3Mode = false;
    return 0;
}
