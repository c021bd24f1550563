// Fuzzes ParseDynamicStatus: any 288 bytes a printer answers decode into a row and status-file keys
// without reading or writing outside the record, and the description always fits its field.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/status_file.h"
#include "fs/test_root.h"
#include "statusmonitor/status_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The record is 288 bytes; the first byte beyond it picks the job-owner form.
    if (size < sizeof(PrinterDynamicStatus) || size > sizeof(PrinterDynamicStatus) + 1) return 0;
    static ps::fs::ScopedTestRoot root;
    static const bool ready = [] {
        auto paths = statusfile::BuildStatusPaths();
        SetStatusFilePath(paths.file);
        SetStatusFolderPath(paths.folder);
        return true;
    }();
    (void)ready;
    PrinterDynamicStatus record;
    std::memcpy(&record, data, sizeof record);
    QueryState state;
    state.m_nJobOwnerForm = size > sizeof record ? data[sizeof record] % 3 : 0;
    _ITEMDATA row{};
    SetField(row.printerName, u"Fuzz Printer");
    int result = ParseDynamicStatus(state, record, row);
    if (result != 0 && result != 1) std::abort();
    LogDynamicRecord(record);
    GetStatusDesc(row, [](UINT id) { return std::u16string(id % 300, u'x'); });
    if (FieldText(row.description).size() > 255) std::abort();
    return 0;
}
