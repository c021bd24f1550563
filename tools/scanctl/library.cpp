// Loading ScanLink and binding its exports.
#include "library.h"

#include "base/errors.h"
#include "base/text.h"

namespace scanctl {

// Loads the ScanLink library and ties each export name to its address and to a caller built from
// its function type. load() fills the map once, and find() and the header's get() then answer from
// it. A load that returns false may leave the map partly filled, so callers use the object only
// after true; in return they can call what get() gives for a table name without a null check.
bool Library::load(const std::u16string& path, std::string& why)
{
    module_ = LoadLibraryW(path.c_str());
    if (!module_) {
        why = "LoadLibraryW(" + ps::to_utf8(path) + ") failed with error " + std::to_string(GetLastError());
        return false;
    }
    // Each PFN_...{} is a null function pointer passed only for its type: exportOf deduces the
    // parameters from it and never calls it. A two-parameter type, for instance, yields arity 2
    // and a caller that converts values[0] and values[1]. Name and type must match in each row,
    // because nothing at run time compares the type with the real export.
    const std::pair<const char*, Export> table[] = {
        {"ScanLink_Open", exportOf(PFN_ScanLink_Open{})},
        {"ScanLink_Open_C", exportOf(PFN_ScanLink_Open_C{})},
        {"ScanLink_Open_K", exportOf(PFN_ScanLink_Open_K{})},
        {"ScanLink_Open_L", exportOf(PFN_ScanLink_Open_L{})},
        {"ScanLink_Open_N", exportOf(PFN_ScanLink_Open_N{})},
        {"ScanLink_Close", exportOf(PFN_ScanLink_Close{})},
        {"ScanLink_GetLastError", exportOf(PFN_ScanLink_GetLastError{})},
        {"ScanLink_SetContinueFlag", exportOf(PFN_ScanLink_SetContinueFlag{})},
        {"ScanLink_SetScanParameter", exportOf(PFN_ScanLink_SetScanParameter{})},
        {"ScanLink_GetScanParameter", exportOf(PFN_ScanLink_GetScanParameter{})},
        {"ScanLink_SetScanParameterAdj", exportOf(PFN_ScanLink_SetScanParameterAdj{})},
        {"ScanLink_SetCallBackFun", exportOf(PFN_ScanLink_SetCallBackFun{})},
        {"ScanLink_StartScan", exportOf(PFN_ScanLink_StartScan{})},
        {"ScanLink_ReadScanData", exportOf(PFN_ScanLink_ReadScanData{})},
        {"ScanLink_CancelScan", exportOf(PFN_ScanLink_CancelScan{})},
        {"ScanLink_AbortScan", exportOf(PFN_ScanLink_AbortScan{})},
        {"ScanLink_GetNextPushStatus", exportOf(PFN_ScanLink_GetNextPushStatus{})},
        {"ScanLink_GetADFStatus", exportOf(PFN_ScanLink_GetADFStatus{})},
        {"ScanLink_IsDocumentInFeeder", exportOf(PFN_ScanLink_IsDocumentInFeeder{})},
        {"ScanLink_GetCurScanLineNum", exportOf(PFN_ScanLink_GetCurScanLineNum{})},
        {"ScanLink_GetCurTransferSize", exportOf(PFN_ScanLink_GetCurTransferSize{})},
        {"ScanLink_GetCancelCause", exportOf(PFN_ScanLink_GetCancelCause{})},
        {"ScanLink_GetADFStatus_N", exportOf(PFN_ScanLink_GetADFStatus_N{})},
        {"ScanLink_IsDocumentInFeeder_N", exportOf(PFN_ScanLink_IsDocumentInFeeder_N{})},
        {"ScanLink_CheckConnect", exportOf(PFN_ScanLink_CheckConnect{})},
        {"ScanLink_LocateMFP", exportOf(PFN_ScanLink_LocateMFP{})},
        {"ScanLink_DetectNetMFP", exportOf(PFN_ScanLink_DetectNetMFP{})},
        {"ScanLink_BroadcastMFP", exportOf(PFN_ScanLink_BroadcastMFP{})},
        {"ScanLink_SetResolution1200", exportOf(PFN_ScanLink_SetResolution1200{})},
        {"ScanLink_SetHorizontal", exportOf(PFN_ScanLink_SetHorizontal{})},
        {"ScanLink_SetAutofeed", exportOf(PFN_ScanLink_SetAutofeed{})},
        {"ScanLink_SetExtraParam", exportOf(PFN_ScanLink_SetExtraParam{})},
        {"ScanLink_SetBackRotation", exportOf(PFN_ScanLink_SetBackRotation{})},
        {"ScanLink_SetFillHole", exportOf(PFN_ScanLink_SetFillHole{})},
        {"ScanLink_SetIDScan", exportOf(PFN_ScanLink_SetIDScan{})},
        {"ScanLink_SetScanRelay", exportOf(PFN_ScanLink_SetScanRelay{})},
        {"ScanLink_GetImagePara", exportOf(PFN_ScanLink_GetImagePara{})},
        {"ScanLink_IsScanCustom", exportOf(PFN_ScanLink_IsScanCustom{})},
    };
    // Stops the build when a name is added to one list and not the other. Only the counts are
    // compared, so a misspelt name shows up at GetProcAddress instead.
    static_assert(std::size(table) == std::size(kScanLinkExportNames));
    for (const auto& [name, entry] : table) {
        // The table is const, so the address goes into a copy, which keeps the arity and the
        // caller.
        Export bound = entry;
        bound.address = GetProcAddress(module_, name);
        // One missing export fails the whole load, and `why` names the first one not found.
        if (!bound.address) {
            why = std::string("GetProcAddress(") + name + ") failed";
            return false;
        }
        exports_[name] = bound;
    }
    return true;
}

const Export* Library::find(const std::string& name) const
{
    // The pointer refers into the map's own node, so it stays good while this Library lives; an
    // unknown name gives null, which "scanctl call" relies on to report it.
    auto found = exports_.find(name);
    return found == exports_.end() ? nullptr : &found->second;
}

}  // namespace scanctl
