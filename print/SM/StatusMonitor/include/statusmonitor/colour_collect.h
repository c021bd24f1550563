// The colour-collect files: the printer's tone curves, fetched through prnlink and stored beside the
// status file under the name "Filename" gives.
#pragma once

#include <string>
#include <vector>

#include "statusmonitor/item_data.h"
#include "statusmonitor/prnlink.h"
#include "statusmonitor/query_state.h"

// The file name a device name gives: "<name>.bin", where every character other than an ASCII letter,
// a digit, a blank, "-" or "_" becomes "_", so that a device cannot choose another folder.
std::u16string ColourFileName(std::u16string_view deviceName);

// The device name of a static record: ANSI text up to the first zero byte or all 32 bytes.
std::u16string StaticDeviceName(const PrinterStaticStatus& record);

// The colour-file step of a printer's turn (only while its "StatesMark" is non-zero). `portType` is
// 1 USB, 2 network, 0 other; `storedName` is the printer's current "Filename".
void ColourFileStep(QueryState& state, const _ITEMDATA& row, int portType, std::vector<uint8_t>& trc,
                    const PrinterStaticStatus& staticRecord, std::u16string_view storedName);

// The two fetches; each writes "Filename" before the library call and the file after a good one.
void GetUSBColorCollect(QueryState& state, const _ITEMDATA& row, std::vector<uint8_t>& trc, std::u16string_view fileName);
void GetNetColorCollect(QueryState& state, const _ITEMDATA& row, std::vector<uint8_t>& trc, std::u16string_view fileName);
