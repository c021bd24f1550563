// DevQueryPrintEx: whether a queued job's settings can be printed, with the reason when not.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "driverui/exports.h"
#include "driverui/settings.h"
#include "wide_text.h"

using namespace driverui;

namespace {

// Tests a job's settings by merging them into a fresh default record: if the defaults and the
// merge succeed the job can print, otherwise refuse() builds the reason from the resource library.
// The merged record is thrown away, since the yes or no is all that counts.
constexpr UINT kCannotPrintString = 207;

// Resource texts may pull in other resource texts: "%!" followed by a string id inserts that string.
std::u16string expandResourceText(const UiResources* resources, std::u16string_view text, int depth = 0)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'!') {
            // For "%!207." the digits give id 207 and j stops at the full stop; i is then set to
            // the last digit, so the loop's own step lands on the full stop.
            size_t j = i + 2;
            UINT id = 0;
            while (j < text.size() && text[j] >= u'0' && text[j] <= u'9' && id < 100000) id = id * 10 + (text[j++] - u'0');
            // The depth limit ends texts that insert each other in a circle; at depth 4 a
            // reference is dropped from the output.
            if (resources && depth < 4)
                if (auto inner = resources->loadString(id)) out += expandResourceText(resources, *inner, depth + 1);
            i = j - 1;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

BOOL refuse(DEVQUERYPRINT_INFO& info, const WCHAR* deviceName)
{
    std::unique_ptr<UiResources> resources;
    if (const auto& open = settingsServices().openResources) resources = open(deviceName);
    std::u16string text;
    if (resources)
        if (auto base = resources->loadString(kCannotPrintString)) text = expandResourceText(resources.get(), *base);
    // The needed count includes the terminator and is set even without a buffer, so a caller can
    // size one and ask again: 40 characters report 41.
    info.cchNeeded = static_cast<DWORD>(text.size() + 1);
    if (info.pszErrorStr && info.cchErrorStr > 0) copyWide(info.pszErrorStr, info.cchErrorStr, text);
    return FALSE;
}

}  // namespace

extern "C" BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO info)
{
    if (!info || info->Level == 0) return FALSE;
    if (!info->pDevMode) return TRUE;
    std::unique_ptr<XPSDEVMODE> record(new (std::nothrow) XPSDEVMODE());
    if (!record) return TRUE;
    WCHAR device[CCHDEVICENAME];
    copyWide(device, CCHDEVICENAME, fieldText(info->pDevMode->dmDeviceName, CCHDEVICENAME));
    // The defaults must be in place before the merge, which lays the caller's settings over them.
    if (FAILED(SetPublicDefaults(&record->dmPublic, device)) || FAILED(SetPrivateDefaults(&record->dmPrivate, device)) ||
        !MergeCallerDevMode(record.get(), info->pDevMode))
        return refuse(*info, device);
    return TRUE;
}
