// The printer communication library prnlink as the status monitor sees it: the records it fills and
// the seven functions the monitor binds by name. The fake library of tools/ includes this header too.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/types.h"

static_assert(std::endian::native == std::endian::little, "the records are read in the host's byte order");

// The dynamic record: state, consumables, errors. The caller fills it with 0xFF before the call, so a
// field of only 0xFF bytes was not reported.
struct PrinterDynamicStatus {
    uint32_t crc;                // colour check value
    uint8_t printerState;        // 0-9
    uint8_t reserved5[3];
    uint32_t sleepTime;          // low 16 bits: sleep time; high 16 bits: the second sleep time
    uint8_t tonerRemain[4];      // C, M, Y, K
    uint8_t wasteWarning;        // 1: the waste toner is nearly full
    uint8_t tonerWarning[4];     // C, M, Y, K: bit 0 and bit 1
    uint8_t furtherWarning;      // 1: set
    uint8_t jobOwner[32];        // ANSI or UTF-16 by the model's job-owner form, maybe unterminated
    uint16_t errorFlag;          // bit 15: device error; low 12 bits: the condition
    uint16_t fatalError;
    uint16_t coverCode;
    uint8_t tonerEntries[26];    // 0 waste, 1 C, 2 M, 3 Y, 4 K, 5-25 further cartridges
    uint8_t paperEmpty;          // class 8
    uint8_t class16Code;         // class 16
    uint8_t trayError;           // class 32
    uint8_t paperOut;            // class 64
    uint8_t paperMismatch;       // class 128
    uint8_t colourError;         // class 256
    uint8_t unknown92[196];
};
static_assert(sizeof(PrinterDynamicStatus) == 288);
static_assert(offsetof(PrinterDynamicStatus, printerState) == 4 && offsetof(PrinterDynamicStatus, sleepTime) == 8);
static_assert(offsetof(PrinterDynamicStatus, tonerRemain) == 12 && offsetof(PrinterDynamicStatus, wasteWarning) == 16);
static_assert(offsetof(PrinterDynamicStatus, tonerWarning) == 17 && offsetof(PrinterDynamicStatus, furtherWarning) == 21);
static_assert(offsetof(PrinterDynamicStatus, jobOwner) == 22 && offsetof(PrinterDynamicStatus, errorFlag) == 54);
static_assert(offsetof(PrinterDynamicStatus, fatalError) == 56 && offsetof(PrinterDynamicStatus, coverCode) == 58);
static_assert(offsetof(PrinterDynamicStatus, tonerEntries) == 60 && offsetof(PrinterDynamicStatus, paperEmpty) == 86);
static_assert(offsetof(PrinterDynamicStatus, colourError) == 91);

// The static record: the printer's identity. Zero-filled by the caller.
struct PrinterStaticStatus {
    uint8_t unknown0[84];
    uint8_t deviceName[32];      // ANSI, ends at the first zero byte or after 32 bytes
    uint8_t unknown116[64];
    uint8_t ipv4[4];             // first part first
    uint8_t unknown184[32];
};
static_assert(sizeof(PrinterStaticStatus) == 216);
static_assert(offsetof(PrinterStaticStatus, deviceName) == 84 && offsetof(PrinterStaticStatus, ipv4) == 180);

// The colour-collect record; its first 1,024 bytes are tone curves. The monitor stores it unread.
inline constexpr DWORD kTrcRecordSize = 1036;

// The seven functions, each returning 0 for success. Targets are ANSI texts (a USB port name or an
// IP address); the last argument is always null. The monitor never links them: it binds each by name
// (the types below), and the fake library defines them.
extern "C" {
int tl_set_log_level(int level);
int tl_usb_get_static_data(const char* port, int unknown, int timeoutMs, void* buffer, int size, void* reserved);
int tl_usb_get_dynamic_data(const char* port, int unknown, int timeoutMs, void* buffer, int size, void* reserved);
int tl_usb_get_colorcollect(const char* port, int unknown, int unknown2, int timeoutMs, void* buffer, int size,
                            void* reserved);
int tl_socket_get_static_data_with_authentication(const char* address, int timeoutMs, void* buffer, int size,
                                                  void* authentication);
int tl_socket_get_dynamic_data_with_authentication(const char* address, int timeoutMs, void* buffer, int size,
                                                   void* authentication);
int tl_socket_get_colorcollect_with_authentication(const char* address, int unknown, int timeoutMs, void* buffer,
                                                   int size, void* authentication);
}

namespace prnlink {
using SetLogLevel = decltype(&tl_set_log_level);
using UsbStatic = decltype(&tl_usb_get_static_data);
using UsbDynamic = decltype(&tl_usb_get_dynamic_data);
using UsbColour = decltype(&tl_usb_get_colorcollect);
using NetStatic = decltype(&tl_socket_get_static_data_with_authentication);
using NetDynamic = decltype(&tl_socket_get_dynamic_data_with_authentication);
using NetColour = decltype(&tl_socket_get_colorcollect_with_authentication);

inline constexpr char16_t kLibraryName[] = u"prnlink.dll";
inline constexpr char kSetLogLevel[] = "tl_set_log_level";
inline constexpr char kUsbStatic[] = "tl_usb_get_static_data";
inline constexpr char kUsbDynamic[] = "tl_usb_get_dynamic_data";
inline constexpr char kUsbColour[] = "tl_usb_get_colorcollect";
inline constexpr char kNetStatic[] = "tl_socket_get_static_data_with_authentication";
inline constexpr char kNetDynamic[] = "tl_socket_get_dynamic_data_with_authentication";
inline constexpr char kNetColour[] = "tl_socket_get_colorcollect_with_authentication";
}  // namespace prnlink
