// The status monitor's row of one printer, as the query thread fills it and the monitor window reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/types.h"

inline constexpr size_t kPrinterNameChars = 260;
inline constexpr size_t kPortChars = 64;
inline constexpr size_t kDescriptionChars = 256;
inline constexpr size_t kModelChars = 64;

// Status classes: the monitor's vocabulary for a printer's condition.
inline constexpr uint16_t kClassFatal = 1;
inline constexpr uint16_t kClassCover = 2;
inline constexpr uint16_t kClassToner = 4;
inline constexpr uint16_t kClassPaperEmpty = 8;
inline constexpr uint16_t kClass16 = 16;
inline constexpr uint16_t kClassTray = 32;
inline constexpr uint16_t kClassPaperOut = 64;
inline constexpr uint16_t kClassPaperMismatch = 128;
inline constexpr uint16_t kClassColour = 256;
inline constexpr uint16_t kClassNoAnswer = 126;
inline constexpr uint16_t kClassState = 240;
inline constexpr uint16_t kValuePaused = 129;  // with kClassState: the spooler's paused queue

struct _ITEMDATA {
    WCHAR printerName[kPrinterNameChars];  // queue name; also the status-file section
    WCHAR port[kPortChars];                // port name, or the network address
    WCHAR description[kDescriptionChars];  // filled by GetStatusDesc
    WCHAR model[kModelChars];              // the queue's driver name
    uint16_t statusClass;
    uint16_t statusValue;
    uint8_t cartridgeIndex;                // the last reported toner entry other than C, M, Y, K
    uint8_t cartridgeValue;
    uint16_t fatalError;                   // with class 1
    uint8_t tonerStatus[4];                // Y, M, C, K in this order
    uint8_t errorFlag;                     // 1: bit 15 of the printer's error word
    uint8_t tonerRemain[4];                // C, M, Y, K
    uint8_t spare;
};
static_assert(sizeof(_ITEMDATA) == 1306);
static_assert(offsetof(_ITEMDATA, port) == 520 && offsetof(_ITEMDATA, description) == 648);
static_assert(offsetof(_ITEMDATA, model) == 1160 && offsetof(_ITEMDATA, statusClass) == 1288);
static_assert(offsetof(_ITEMDATA, cartridgeIndex) == 1292 && offsetof(_ITEMDATA, fatalError) == 1294);
static_assert(offsetof(_ITEMDATA, tonerStatus) == 1296 && offsetof(_ITEMDATA, errorFlag) == 1300);
static_assert(offsetof(_ITEMDATA, tonerRemain) == 1301 && offsetof(_ITEMDATA, spare) == 1305);

// Toner-status slots of the row by colour.
inline constexpr size_t kRowYellow = 0, kRowMagenta = 1, kRowCyan = 2, kRowBlack = 3;

// Copies text into a fixed field, cut to fit and terminated.
template <size_t N>
void SetField(WCHAR (&field)[N], std::u16string_view text)
{
    size_t n = text.size() < N ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = 0;
}

// The text of a fixed field up to its terminator (or its whole width).
template <size_t N>
std::u16string_view FieldText(const WCHAR (&field)[N])
{
    size_t n = 0;
    while (n < N && field[n]) ++n;
    return std::u16string_view(field, n);
}
