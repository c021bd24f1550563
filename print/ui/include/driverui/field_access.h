// Named-field access to a context's settings: private fields by table name, public fields by dmFields bit.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "driverui/ui_context.h"

namespace driverui {

// dmFields has no bit for this: SetPublicField with it marks the paper length, width and form name set.
inline constexpr DWORD kCustomFormFields = 0x7FFF;

// Clears the 79 slots and writes the named ones, names cut to 19 characters. S_OK (E_PENDING for null).
HRESULT BuildOemDevFieldTable(UiContext* ctx);

// Copies the field of the first slot named exactly `name` into `out`. S_OK;
// STRSAFE_E_INSUFFICIENT_BUFFER when the size differs; E_INVALIDARG for an unknown name;
// E_PENDING without a context; E_FAIL without a private part.
HRESULT GetOemDevField(UiContext* ctx, const char* name, void* out, size_t size);

// Writes `in` into the named field; the same lookup (names compared over 20 characters) and results.
HRESULT SetOemDevField(UiContext* ctx, const char* name, const void* in, size_t size);

// Reads the public field of one dmFields bit, repairing an out-of-range orientation, copies, duplex,
// collate or media type in the record first. S_OK; E_INVALIDARG for a bit it does not read (out untouched).
HRESULT GetPublicField(UiContext* ctx, DWORD bit, SHORT* out);

// Writes the public field of one dmFields bit; the form name bit takes wide text (at most 31 characters).
// S_OK; E_FAIL for a bit it does not write.
HRESULT SetPublicField(UiContext* ctx, DWORD bit, const void* in);

}  // namespace driverui
