// The colour-collect files: when to fetch the record, what to call the file, and storing it whole.
#include "statusmonitor/colour_collect.h"

#include "base/text.h"
#include "common/status_file.h"
#include "fs/atomic_file.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "statusmonitor/prnlink_calls.h"
#include "statusmonitor/sm_trace.h"

namespace {

// Fetches a printer's colour record through prnlink.dll and keeps it as a file in the status
// folder. ColourFileStep settles the file name and whether a fetch is due, then picks the USB or
// the network variant by port type. Both variants share the library handle in state.m_hPrnlink,
// note the file name under the printer's section of the status file, let the library fill trc and
// store the buffer. The caller sets the size of trc, which is also the limit given to the library.
std::u16string colourPath(std::u16string_view fileName) { return StatusFolderPath() + u"\\" + std::u16string(fileName); }

bool fileExists(const std::u16string& path)
{
    // The call succeeds for a folder too, so the directory bit has to be ruled out.
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Stores the record whole: a temporary file in the same folder renamed over the old one, so the driver
// UI, which reads the file at each document start, never sees half of it. Two tries.
void store(const char* prefix, const std::u16string& path, const std::vector<uint8_t>& trc)
{
    // The whole buffer is written, however much of it the library filled.
    std::string bytes(reinterpret_cast<const char*>(trc.data()), trc.size());
    bool written = false;
    for (int attempt = 0; attempt < 2 && !written; ++attempt) {
        auto host = ps::fs::toHostPath(path);
        written = host && ps::fs::replaceFile(*host, bytes);
    }
    if (!written) {
        SMTrace(6, "crcPath open failed \n");
        return;
    }
    SMTrace(6, "bin filename:");
    SMTrace(6, "%s", ps::to_utf8(path).c_str());
    SMTrace(6, "\n");
    SMTrace(6, "%sTRC_data size : %d\n", prefix, static_cast<int>(trc.size()));
    // The 1 is a constant, not a measured byte count; the size in bytes is in the message before
    // it.
    SMTrace(6, "%sTRC_data write size : %d\n", prefix, 1);
}

}  // namespace

// Turns each character other than ASCII letters, digits, space, hyphen and underscore into an
// underscore, so no path separator gets through: A/B 2.1 becomes A_B 2_1.bin. Different device
// names can therefore share one file.
std::u16string ColourFileName(std::u16string_view deviceName)
{
    std::u16string name(deviceName);
    for (char16_t& c : name) {
        bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' ||
                     c == u'-' || c == u'_';
        if (!plain) c = u'_';
    }
    name += u".bin";
    // The suffix counts towards the 259, so a name of up to 255 characters keeps .bin whole.
    if (name.size() > 259) name.resize(259);
    return name;
}

std::u16string StaticDeviceName(const PrinterStaticStatus& record)
{
    // A name that fills the field has no terminator, so the size is tested before the byte is
    // read.
    size_t n = 0;
    while (n < sizeof record.deviceName && record.deviceName[n]) ++n;
    return ps::to_utf16(std::string_view(reinterpret_cast<const char*>(record.deviceName), n));
}

// A device name in the static record wins and makes a fetch due at once. Without one the stored
// name is used, and a fetch is due if that file is missing or m_bCrc is set. Port types other than
// 1 and 2 fetch nothing.
void ColourFileStep(QueryState& state, const _ITEMDATA& row, int portType, std::vector<uint8_t>& trc,
                    const PrinterStaticStatus& staticRecord, std::u16string_view storedName)
{
    std::u16string deviceName = StaticDeviceName(staticRecord);
    std::u16string fileName;
    bool fetch = false;
    if (!deviceName.empty()) {
        fileName = ColourFileName(deviceName);
        fetch = true;
    } else {
        // The stored name is the user's to edit: one that is not a plain file name counts as none.
        if (statusfile::IsPlainFileName(storedName)) fileName = storedName;
        fetch = !fileExists(colourPath(fileName)) || state.m_bCrc;
    }
    if (!fetch) return;
    if (portType == 1) {
        SMTrace(6, "this is a usb port\n");
        GetUSBColorCollect(state, row, trc, fileName);
    } else if (portType == 2) {
        SMTrace(6, "this is a net port\n");
        GetNetColorCollect(state, row, trc, fileName);
    }
}

void GetUSBColorCollect(QueryState& state, const _ITEMDATA& row, std::vector<uint8_t>& trc, std::u16string_view fileName)
{
    SMTrace(6, "-----GetUSBColorCollect----\n");
    std::u16string path = colourPath(fileName);
    if (!state.m_hPrnlink) {
        state.m_hPrnlink = LoadPrnlink();
        if (!state.m_hPrnlink) SMTrace(6, "GetUSBColorCollect-----prnlink.dll load failed");
        // The call that loads the library ends here either way; the record is asked for by a later
        // call that finds the handle set.
        return;
    }
    std::u16string section(FieldText(row.printerName));
    // Noted before the fetch, so the name stands in the status file even if the call below fails.
    statusfile::WriteStatusKey(StatusFilePath(), section, statusfile::key::Filename, fileName);
    auto call = BindPrnlink<prnlink::UsbColour>(state.m_hPrnlink, prnlink::kUsbColour);
    if (!call) return;
    std::string port = AnsiText(FieldText(row.port), 64);
    if (int result = call(port.c_str(), 0, 600, 8000, trc.data(), static_cast<int>(trc.size()), nullptr)) {
        SMTrace(6, "GetUSBColorCollect-----tl_usb_get_colorcollect : %d\n", result);
        return;
    }
    store("GetUSBColorCollect-----", path, trc);
}

void GetNetColorCollect(QueryState& state, const _ITEMDATA& row, std::vector<uint8_t>& trc, std::u16string_view fileName)
{
    SMTrace(6, "-----GetNetColorCollect----\n");
    std::string target = NetworkTarget(FieldText(row.port));
    std::u16string path = colourPath(fileName);
    if (!state.m_hPrnlink) {
        state.m_hPrnlink = LoadPrnlink();
        if (!state.m_hPrnlink) SMTrace(6, "GetNetColorCollect-----prnlink.dll load failed");
        return;
    }
    std::u16string section(FieldText(row.printerName));
    statusfile::WriteStatusKey(StatusFilePath(), section, statusfile::key::Filename, fileName);
    auto call = BindPrnlink<prnlink::NetColour>(state.m_hPrnlink, prnlink::kNetColour);
    if (!call) return;
    // As with USB, a nonzero result returns before store, which leaves the previous file in place.
    if (int result = call(target.c_str(), 600, 8000, trc.data(), static_cast<int>(trc.size()), nullptr)) {
        SMTrace(6, "GetNetColorCollect-----tl_socket_get_colorcollect_with_authentication : %d\n", result);
        return;
    }
    store("GetNetColorCollect-----", path, trc);
}
