// Merging a caller's record into the settings, size-aware copies, and output in the caller's sizes.
#include <algorithm>
#include <cstring>

#include "base/errors.h"
#include "driverui/settings.h"

namespace driverui {

namespace {

// The four header fields a copy keeps from its target.
struct Header {
    WORD specVersion;
    WORD driverVersion;
    WORD size;
    WORD driverExtra;
};

void writeHeader(DEVMODEW& dm, const Header& h)
{
    dm.dmSpecVersion = h.specVersion;
    dm.dmDriverVersion = h.driverVersion;
    dm.dmSize = h.size;
    dm.dmDriverExtra = h.driverExtra;
}

// A buffer too short for the size fields cannot be a record at all.
constexpr size_t kHeaderBytes = offsetof(DEVMODEW, dmFields);

BYTE* bytes(DEVMODEW* dm) { return reinterpret_cast<BYTE*>(dm); }
const BYTE* bytes(const DEVMODEW* dm) { return reinterpret_cast<const BYTE*>(dm); }

}  // namespace

// The size outranks the version field: a 216-byte record counts as 0x400 whatever dmSpecVersion
// says. The callers below treat 0 as an unusable record.
WORD GetDevModeSpecVersion(const DEVMODEW* dm)
{
    if (!dm) return 0;
    switch (dm->dmSize) {
    case 192: return 0x320;
    case 216: return 0x400;
    case 224: return 0x401;
    default: return dm->dmSpecVersion;
    }
}

BOOL MergeCallerDevMode(XPSDEVMODE* target, const DEVMODEW* source)
{
    // Nothing to merge counts as success, and this is tested before the target.
    if (!source) return TRUE;
    if (!target) return FALSE;
    if (source->dmDeviceName[0] == u'\0' || source->dmSize != kPublicSize || GetDevModeSpecVersion(source) == 0 ||
        source->dmFields == 0)
        return FALSE;
    DEVMODEW& t = target->dmPublic;
    if (GetDevModeSpecVersion(&t) == 0) return FALSE;

    // Noted before the merge and written back at the end, so the target's own versions and sizes
    // survive. A target without a driver version takes them from the source instead.
    Header noted{GetDevModeSpecVersion(&t), t.dmDriverVersion, t.dmSize, t.dmDriverExtra};
    if (t.dmDriverVersion == 0)
        noted = Header{source->dmSpecVersion, source->dmDriverVersion, kPublicSize, source->dmDriverExtra};

    ValidatePublic(target, source);

    if (source->dmDriverVersion == kDriverVersion && source->dmSpecVersion == kSpecVersion &&
        source->dmDriverExtra == kPrivateSize && t.dmDriverExtra == kPrivateSize) {
        // The dmSize check above makes kPublicSize the right offset for the source's private part.
        const BYTE* theirs = bytes(source) + kPublicSize;
        OEMDEV incoming;
        // A local copy lets the signature be checked before the target's private part is touched.
        // With a wrong signature, version or size that part stays, and the merge still returns
        // TRUE.
        std::memcpy(&incoming, theirs, sizeof incoming);
        if (incoming.Signature == kOemSignature) {
            target->dmPrivate = incoming;
            ValidatePrivate(&target->dmPrivate);
            // This must follow the assignment above, which would otherwise overwrite PrintMode.
            if (source->dmPrintQuality == 1200 && source->dmYResolution == 600) target->dmPrivate.PrintMode = 1;
        }
    }
    writeHeader(t, noted);
    return TRUE;
}

DWORD CopyDevMode(DEVMODEW* target, size_t targetCapacity, const DEVMODEW* source)
{
    if (!target || !source || targetCapacity < kHeaderBytes) return 0;
    if (GetDevModeSpecVersion(target) == 0 || GetDevModeSpecVersion(source) == 0) return 0;
    // The target's header is input as well as output: its sizes decide how much is copied, so it
    // must be filled in beforehand.
    Header noted{GetDevModeSpecVersion(target), target->dmDriverVersion, target->dmSize, target->dmDriverExtra};
    if (target->dmDriverVersion == 0)
        noted = Header{source->dmSpecVersion, source->dmDriverVersion, source->dmSize, source->dmDriverExtra};
    // A zero-versioned target takes the source's sizes; they must still fit the buffer it really has.
    if (size_t{noted.size} + noted.driverExtra > targetCapacity) return 0;

    // Copying 220 + 100 bytes into a 216 + 100 target moves 216 public bytes, puts the private
    // part at offset 216 and returns 316. If the source's public part is the shorter one, the
    // target's remaining public bytes stay as they were.
    size_t publicBytes = std::min(source->dmSize, noted.size);
    std::memmove(bytes(target), bytes(source), publicBytes);
    // The copy has just replaced these fields with the source's.
    writeHeader(*target, noted);

    size_t privateBytes = 0;
    BYTE* theirPrivate = bytes(target) + noted.size;
    // Private data is copied only between equal sizes; otherwise it is zeroed and not counted in
    // the result.
    if (source->dmDriverExtra == noted.driverExtra) {
        privateBytes = noted.driverExtra;
        std::memmove(theirPrivate, bytes(source) + source->dmSize, privateBytes);
    } else {
        std::memset(theirPrivate, 0, noted.driverExtra);
    }
    return static_cast<DWORD>(publicBytes + privateBytes);
}

BOOL MergeDevMode(const XPSDEVMODE* current, const DEVMODEW* in, DEVMODEW* out, size_t outCapacity)
{
    if (!current || !out) return FALSE;
    const DEVMODEW& cur = current->dmPublic;
    if (!in) {
        size_t whole = size_t{cur.dmSize} + cur.dmDriverExtra;
        // The second test keeps the read inside the current record even if its size fields claim
        // more.
        if (whole > outCapacity || whole > sizeof(XPSDEVMODE)) return FALSE;
        std::memmove(out, current, whole);
        return TRUE;
    }
    // The two parts are chosen separately, and each brings its version along. With 216 + 0 from
    // the caller and 220 + 100 current, the output is 216 + 0.
    const DEVMODEW& smallerPublic = in->dmSize < cur.dmSize ? *in : cur;
    const DEVMODEW& smallerPrivate = in->dmDriverExtra < cur.dmDriverExtra ? *in : cur;
    Header h{smallerPublic.dmSpecVersion, smallerPrivate.dmDriverVersion, smallerPublic.dmSize,
             smallerPrivate.dmDriverExtra};
    if (outCapacity < kHeaderBytes) return FALSE;
    // CopyDevMode reads its sizes from the target, so the header has to be there first. The values
    // come from current; in supplies sizes and versions only.
    writeHeader(*out, h);
    return CopyDevMode(out, outCapacity, &current->dmPublic) > 0 ? TRUE : FALSE;
}

}  // namespace driverui
