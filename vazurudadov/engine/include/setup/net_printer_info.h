// One network printer found by discovery.
#pragma once

#include <string>

#include "base/types.h"

namespace ps::setup {

struct NetPrinterInfo {
    std::u16string model;        // the package model it is offered as (256 characters at most)
    std::u16string address;      // dotted IPv4 or IPv6 text
    std::u16string printerName;  // SLP replies only
    std::u16string mac;          // SLP replies only, as the printer writes it (19 characters at most)
    std::u16string modelKey;     // left empty by discovery
    DWORD seen = 0;              // 1 from the parser; pages mark records seen again
};

}  // namespace ps::setup
