// Security descriptors for named objects: filled in and carried, never enforced (every process of the
// root may open every named object).
#include <cstring>

#include "base/errors.h"
#include "sync/mutex.h"

// Fills in a descriptor the caller owns, in two steps: the first call zeroes it and stamps the
// revision, and the second refuses one without that stamp before it records the list pointer and
// control bits.
extern "C" BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision)
{
    if (!descriptor) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    if (revision != SECURITY_DESCRIPTOR_REVISION) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto* d = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
    std::memset(d, 0, sizeof *d);
    d->Revision = static_cast<BYTE>(revision);
    return TRUE;
}

extern "C" BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted)
{
    if (!descriptor) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    auto* d = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
    if (d->Revision != SECURITY_DESCRIPTOR_REVISION) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // Both bits are cleared first, so a later call replaces the earlier answer. Present with a
    // null list keeps SE_DACL_PRESENT set, which tells it apart from no list.
    d->Control = static_cast<WORD>(d->Control & ~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
    if (present) d->Control |= SE_DACL_PRESENT;
    if (present && defaulted) d->Control |= SE_DACL_DEFAULTED;
    d->Dacl = present ? dacl : nullptr;
    return TRUE;
}
