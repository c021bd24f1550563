// Which USB devices are the maker's scanners, and the claims that keep two scanner objects off one device.
#pragma once

#include "base/types.h"
#include "scanlink/maker_ids.h"

class ITStream;


bool isSupportScanner(unsigned vid, unsigned pid);
// 0 with devicePath (260 characters) and the claim in stream->m_hMutex; 12 none connected; 3 claimed elsewhere.
int32_t FindUsbScanner(ITStream* stream, WCHAR* devicePath, const char* name);
bool CheckUsbScannerPresent();
bool IsUsbscanPortName(const char* name, unsigned* index);

namespace scanlink {
// Runs between the check that finds a claim's name free and the create of the claim, where another
// process may create it first; tests put that other create there. nullptr removes it.
void setClaimRaceHook(void (*hook)(const char* name));
// The vendor and product id of a usbscan device, read through a handle of its own; false when it
// does not open or answer.
bool readDeviceIds(const char* path, unsigned* vid, unsigned* pid);
// "Global\<prefix>_sign" or "zvq" followed by the part of the path from "Usbscan" on.
const char* usbscanTail(const char* path);
}  // namespace scanlink
