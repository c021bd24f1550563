// Which system-on-chip family a USB printer belongs to: asked over the command channel, or told by
// its hardware id.
#pragma once

#include <atomic>
#include <string_view>

namespace ps::setup {

// 1 when the USB printer last examined is of the newer family. Written on the USB search thread and
// read later by the Wi-Fi page, hence atomic.
extern std::atomic<int> g_bNewSocPrinter;

// Sends the 59-byte FF EE query to the printer on a "USB..." port and sets g_bNewSocPrinter from its
// answer (status word 0x0100 and 10 bytes, first word 1): 1 for the newer family; 0 when no such
// answer comes within 10 replies or a read brings nothing. Other ports and devices that do not open
// leave the flag as it is.
void sendAclCommandToJudgeSoc(std::u16string_view portName);

// True when the hardware id holds (letter case ignored) the text of one of the "USB_Info" entries
// whose "ID" holds a "-".
bool JudgeSocByHardId(std::u16string_view hardwareId);

}  // namespace ps::setup
