// The dynamic record into the printer's row and status-file keys, and the row into a description.
#pragma once

#include <functional>
#include <string>

#include "base/types.h"
#include "statusmonitor/item_data.h"
#include "statusmonitor/prnlink.h"
#include "statusmonitor/query_state.h"

// Decodes a record the library answered: fills the row's fields, writes the printer's keys (section =
// the row's printer name) and returns 1, or 0 when the record is rejected (no state, or an error
// word without a known condition). Sets or clears state.m_bCrc when the colour check value comes.
int ParseDynamicStatus(QueryState& state, const PrinterDynamicStatus& record, _ITEMDATA& row);

// One debug line per field of a record the library answered.
void LogDynamicRecord(const PrinterDynamicStatus& record);

// The text of a string resource by number (empty when missing).
using StringLoader = std::function<std::u16string(UINT id)>;
// Strings of the application's resource module.
std::u16string LoadResourceString(UINT id);

// The row's description from its status class and value, cut to 255 characters.
void GetStatusDesc(_ITEMDATA& row, const StringLoader& load = LoadResourceString);
