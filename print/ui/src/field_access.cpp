// The field table of OEMDEV and the four accessors the property pages use.
#include "driverui/field_access.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/errors.h"
#include "wide_text.h"

namespace driverui {

namespace {

// First slot in table order whose stored name matches; the size test comes after the match, so a
// wrong size never falls through to a later slot of the same name.
// A compareLength of 0 compares whole names.
const OEMDEVFIELD* findSlot(const UiContext& ctx, const char* name, size_t compareLength)
{
    for (const OEMDEVFIELD& slot : ctx.fieldTable) {
        int diff = compareLength ? std::strncmp(slot.name, name, compareLength) : std::strcmp(slot.name, name);
        if (diff == 0) return &slot;
    }
    return nullptr;
}

// The checks that reading and writing share; the callback runs only after all have passed, with a
// pointer to the field inside the private record. Their order decides the error: without a private
// record the answer is E_FAIL even when the name is null too.
template <class Access>
HRESULT accessField(UiContext* ctx, const char* name, size_t size, size_t compareLength, const void* buffer,
                    Access access)
{
    if (!ctx) return E_PENDING;
    if (!ctx->privatePart) return E_FAIL;
    if (!name) return E_INVALIDARG;
    const OEMDEVFIELD* slot = findSlot(*ctx, name, compareLength);
    if (!slot) return E_INVALIDARG;
    // The size must be exact, not merely large enough: a 4-byte field asked for with 2 or with 8
    // bytes gets this same error.
    if (slot->size != size) return STRSAFE_E_INSUFFICIENT_BUFFER;
    if (size && !buffer) return E_INVALIDARG;
    // Guards against the table row itself: a field reaching past the end of OEMDEV is refused
    // before the copy.
    if (slot->offset + size > sizeof(OEMDEV)) return E_FAIL;
    access(reinterpret_cast<BYTE*>(ctx->privatePart) + slot->offset);
    return S_OK;
}

}  // namespace

HRESULT BuildOemDevFieldTable(UiContext* ctx)
{
    if (!ctx) return E_PENDING;
    // Clearing the table first supplies the terminators: the copy below writes at most one
    // character less than the name array holds and adds no zero itself.
    ctx->fieldTable = {};
    for (size_t i = 0; i < kOemDevFieldSlots; ++i) {
        const OemDevFieldRow& row = kOemDevFieldRows[i];
        OEMDEVFIELD& slot = ctx->fieldTable[i];
        size_t n = std::min(row.name.size(), sizeof(slot.name) - 1);
        std::copy_n(row.name.data(), n, slot.name);
        slot.size = row.size;
        slot.offset = row.offset;
    }
    return S_OK;
}

HRESULT GetOemDevField(UiContext* ctx, const char* name, void* out, size_t size)
{
    // Whole-name comparison: a cut stored name never equals the full name it was cut from.
    return accessField(ctx, name, size, 0, out,
                       [&](BYTE* field) { std::memcpy(out, field, size); });
}

HRESULT SetOemDevField(UiContext* ctx, const char* name, const void* in, size_t size)
{
    // The comparison covers the whole name array, terminator included, so here too a cut stored
    // name does not match the longer name it came from.
    return accessField(ctx, name, size, sizeof(OEMDEVFIELD::name), in,
                       [&](BYTE* field) { std::memcpy(field, in, size); });
}

HRESULT GetPublicField(UiContext* ctx, DWORD bit, SHORT* out)
{
    if (!ctx) return E_PENDING;
    if (!ctx->publicPart) return E_FAIL;
    if (!out) return E_INVALIDARG;
    DEVMODEW& dm = *ctx->publicPart;
    // Out-of-range values are put right in the record, and the page sees the repaired value.
    auto repaired = [&](SHORT& field, bool valid, SHORT fallback) {
        if (!valid) field = fallback;
        *out = field;
    };
    switch (bit) {
    case DM_ORIENTATION: repaired(dm.dmOrientation, dm.dmOrientation >= 0 && dm.dmOrientation <= 2, 1); break;
    case DM_PAPERSIZE: *out = dm.dmPaperSize; break;
    case DM_PAPERLENGTH: *out = dm.dmPaperLength; break;
    case DM_PAPERWIDTH: *out = dm.dmPaperWidth; break;
    // The stored scale is not consulted: a page reads 100 whatever dmScale holds.
    case DM_SCALE: *out = 100; break;
    // A count of 0 or 1000 becomes 1, in the record as well as in the result.
    case DM_COPIES: repaired(dm.dmCopies, dm.dmCopies >= 1 && dm.dmCopies <= 999, 1); break;
    case DM_COLOR: *out = dm.dmColor; break;
    case DM_DUPLEX: repaired(dm.dmDuplex, dm.dmDuplex >= 1 && dm.dmDuplex <= 3, 1); break;
    case DM_COLLATE: repaired(dm.dmCollate, dm.dmCollate >= 0, 0); break;
    case DM_MEDIATYPE:
        // The field is unsigned, so a negative number stored in it appears as a very large one and
        // is caught by the upper bound.
        if (dm.dmMediaType < 1 || dm.dmMediaType > 266) dm.dmMediaType = 1;
        *out = static_cast<SHORT>(dm.dmMediaType);
        break;
    default: return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT SetPublicField(UiContext* ctx, DWORD bit, const void* in)
{
    if (!ctx) return E_PENDING;
    if (!ctx->publicPart) return E_FAIL;
    DEVMODEW& dm = *ctx->publicPart;
    // Comes before the null test because it takes no input value: it only marks length, width and
    // form name in dmFields. The other bits store a value and leave dmFields alone.
    if (bit == kCustomFormFields) {
        dm.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
        return S_OK;
    }
    SHORT* field = nullptr;
    switch (bit) {
    case DM_ORIENTATION: field = &dm.dmOrientation; break;
    case DM_PAPERSIZE: field = &dm.dmPaperSize; break;
    case DM_PAPERLENGTH: field = &dm.dmPaperLength; break;
    case DM_PAPERWIDTH: field = &dm.dmPaperWidth; break;
    case DM_SCALE: field = &dm.dmScale; break;
    case DM_COPIES: field = &dm.dmCopies; break;
    case DM_DEFAULTSOURCE: field = &dm.dmDefaultSource; break;
    case DM_PRINTQUALITY: field = &dm.dmPrintQuality; break;
    case DM_COLOR: field = &dm.dmColor; break;
    case DM_DUPLEX: field = &dm.dmDuplex; break;
    case DM_YRESOLUTION: field = &dm.dmYResolution; break;
    case DM_COLLATE: field = &dm.dmCollate; break;
    case DM_MEDIATYPE: break;
    case DM_FORMNAME: break;
    default: return E_FAIL;
    }
    if (!in) return E_INVALIDARG;
    if (bit == DM_FORMNAME) {
        // At most CCHFORMNAME - 1 characters are looked at, so a source without a terminator is
        // not read beyond that.
        const auto* name = static_cast<const WCHAR*>(in);
        size_t n = 0;
        while (n < CCHFORMNAME - 1 && name[n]) ++n;
        copyWide(dm.dmFormName, CCHFORMNAME, std::u16string_view(name, n));
        return S_OK;
    }
    SHORT value;
    std::memcpy(&value, in, sizeof value);
    // Sign extension turns -1 into 0xFFFFFFFF, which GetPublicField then repairs to 1.
    if (bit == DM_MEDIATYPE) dm.dmMediaType = static_cast<DWORD>(static_cast<LONG>(value));
    else *field = value;
    return S_OK;
}

}  // namespace driverui
