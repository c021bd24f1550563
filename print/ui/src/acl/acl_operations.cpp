// The seventeen operations of the device pages: each builds its request, runs one exchange and applies
// its reply rule.
#include "driverui/acl.h"

namespace driverui {
namespace {

// Each operation turns its arguments into a request, sends it through AclExchange and lets a
// decode rule judge the reply; the BOOL it returns is that judgement. Getters write what they read
// into the caller's DeviceSettings or value, while the plain setters share one check for an
// accepted reply. A failed exchange normally ends the operation before any decoding, so the
// caller's data stays as it was. The auto power off query is the exception and decodes regardless.
template <class Decode>
BOOL run(HANDLE printer, const acl::Request& request, Decode decode)
{
    acl::Reply reply;
    if (!AclExchange(printer, request, reply)) return FALSE;
    return decode(reply) ? TRUE : FALSE;
}

BOOL accepted(HANDLE printer, const acl::Request& request)
{
    // The expected command comes from the request itself, so the echo check cannot drift from what
    // was sent.
    return run(printer, request, [&](const acl::Reply& reply) { return acl::decodeAccepted(reply, request.command()); });
}

}  // namespace

BOOL QueryAutoPowerOff(HANDLE printer, DeviceSettings& settings)
{
    acl::Reply reply;
    // The result is kept instead of returning early, because the decode below has to run after a
    // failed exchange too.
    bool sent = AclExchange(printer, acl::buildQueryAutoPowerOff(), reply);
    // Parsed in any case: a printer that does not answer leaves the defaults.
    bool ok = acl::decodeQueryAutoPowerOff(reply, settings);
    // FALSE does not mean untouched settings here: the three auto power off values have been
    // overwritten by now.
    return sent && ok ? TRUE : FALSE;
}

BOOL GetNamedValue(HANDLE printer, std::string_view tag, long& value)
{
    // value is written only for an accepted reply; on FALSE the caller's number is unchanged.
    return run(printer, acl::buildGetNamedValue(tag), [&](const acl::Reply& reply) { return acl::decodeGetNamedValue(reply, value); });
}

BOOL SetNamedValue(HANDLE printer, std::string_view name, long value) { return accepted(printer, acl::buildSetNamedValue(name, value)); }

BOOL GetSleepTime(HANDLE printer, DeviceSettings& settings)
{
    return run(printer, acl::buildGetSleepTime(), [&](const acl::Reply& reply) { return acl::decodeGetSleepTime(reply, settings); });
}

BOOL SetSleepTime(HANDLE printer, WORD minutes) { return accepted(printer, acl::buildSetSleepTime(minutes)); }

BOOL GetSilentPrint(HANDLE printer, DeviceSettings& settings)
{
    return run(printer, acl::buildGetSilentPrint(), [&](const acl::Reply& reply) { return acl::decodeGetSilentPrint(reply, settings); });
}

BOOL SetSilentPrint(HANDLE printer, BYTE on) { return accepted(printer, acl::buildSetSilentPrint(on)); }

BOOL GetTonerSave(HANDLE printer, DeviceSettings& settings)
{
    return run(printer, acl::buildGetTonerSave(), [&](const acl::Reply& reply) { return acl::decodeGetTonerSave(reply, settings); });
}

BOOL SetTonerSave(HANDLE printer, BYTE on) { return accepted(printer, acl::buildSetTonerSave(on)); }

BOOL GetDeviceBlock(HANDLE printer, DeviceSettings& settings)
{
    return run(printer, acl::buildGetDeviceBlock(), [&](const acl::Reply& reply) { return acl::decodeGetDeviceBlock(reply, settings); });
}

BOOL SetDeviceBlock(HANDLE printer, const DeviceSettings& settings, WORD selector)
{
    auto request = acl::buildSetDeviceBlock(settings, selector);
    // An unknown selector yields no request, so nothing is sent.
    if (!request) return FALSE;
    // Only the first-list selector reports; the printer's answer to the others is read and not
    // examined, and the document values are not answered at all.
    if (selector == acl::kSelectFirstList) return accepted(printer, *request);
    acl::Reply reply;
    AclExchange(printer, *request, reply);
    return FALSE;
}

BOOL GetTrayBlock(HANDLE printer, DeviceSettings& settings)
{
    return run(printer, acl::buildGetTrayBlock(), [&](const acl::Reply& reply) { return acl::decodeGetTrayBlock(reply, settings); });
}

BOOL SetTrayBlock(HANDLE printer, const DeviceSettings& settings)
{
    acl::Reply reply;
    // The request asks for no reply, so TRUE says that the exchange succeeded, not that the
    // printer took the values.
    return AclExchange(printer, acl::buildSetTrayBlock(settings), reply) ? TRUE : FALSE;
}

BOOL GetLevel(HANDLE printer, DeviceSettings& settings)
{
    return run(printer, acl::buildGetLevel(), [&](const acl::Reply& reply) { return acl::decodeGetLevel(reply, settings); });
}

BOOL SetLevel(HANDLE printer, LONG level)
{
    // accepted() would not fit: this reply repeats the selector in its data word and reports the
    // outcome in the value word.
    return run(printer, acl::buildSetLevel(level), [](const acl::Reply& reply) { return acl::decodeSetLevel(reply); });
}

BOOL SendDeviceAction(HANDLE printer, WORD action) { return accepted(printer, acl::buildSendDeviceAction(action)); }

BOOL SendConfirmedCommand(HANDLE printer)
{
    acl::Reply reply;
    // As with the tray block, no reply is read and TRUE covers the exchange alone.
    return AclExchange(printer, acl::buildSendConfirmedCommand(), reply) ? TRUE : FALSE;
}

}  // namespace driverui
