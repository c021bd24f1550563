// DeviceSettings: the device page's values read from the printer and the values to send to it.
#pragma once

#include <array>

#include "base/types.h"
#include "driverui/acl_records.h"

namespace driverui {

// Part of the UI context; zeroed with it, so a value neither read nor set is 0 and is sent as 0.
struct DeviceSettings {
    DWORD silentChecked = 0;                  // silent-print box as last clicked
    std::array<BYTE, 27> sendBlock{};         // bytes 0 to 26 of the DeviceBlock to send
    std::array<BYTE, acl::TrayBlock::kSize> sendTray{};
    BYTE sendByte27 = 0;                      // byte 27 of the block to send
    WORD sleepTime = 0;                       // the printer's sleep time, from the reply's big-endian cmdData
    BYTE tonerSave = 0;
    BYTE silentPrint = 0;
    std::array<BYTE, 27> readBlock{};         // bytes 0 to 26 of the DeviceBlock read
    std::array<BYTE, acl::TrayBlock::kSize> readTray{};
    BYTE readByte27 = 0;
    BYTE autoOffEnabled = 0;                  // "EnableShut"
    BYTE autoOffTime = 0;                     // "Shuttime"
    BYTE autoOffCondition = 0;                // "Shutcondition"
    LONG deviceLevel = 0;                     // 1 to 13
};

}  // namespace driverui
