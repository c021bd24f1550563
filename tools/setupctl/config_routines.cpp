// setupctl: the configuration readers, the process-wide values and the interface texts.
#include "base/text.h"
#include "routines.h"
#include "setup/common.h"
#include "setup/setup_cfg.h"
#include "uicontrols/heading_text.h"

namespace setupctl {

namespace {

// Makes the setup library's readers and process-wide values callable by name from the command
// line. addConfigRoutines() fills the table; an entry holds a usage text, the number of required
// arguments, a flag and a lambda. The lambda converts UTF-8 arguments to UTF-16, calls ps::setup
// and turns the answer into a Report of UTF-8 text. Lambdas index their required arguments without
// checking, so they rely on that number being enforced before they run.
std::u16string w(const std::string& text) { return ps::to_utf16(text); }
std::string u8(std::u16string_view text) { return ps::to_utf8(text); }
std::string flag(bool value) { return value ? "1" : "0"; }

// The flag comes first, then one attribute and text pair for each record in the reader's order.
// Records are reported even when the flag is 0.
Report listReport(bool result, const std::vector<ps::setup::CfgRecord>& list)
{
    Report r{flag(result)};
    for (const auto& record : list) r.records.push_back({u8(record.attribute), u8(record.text)});
    return r;
}

using ListReader = bool (*)(std::u16string_view, std::u16string_view, std::vector<ps::setup::CfgRecord>&);

// Builds the entry for readers whose second argument may be left out; an omitted ATTRIBUTE is
// passed on as empty text. The lambda copies the function pointer, so it stays valid after this
// call. The converted strings live only until the reader returns.
Routine listRoutine(ListReader reader, const char* usage)
{
    return {usage, 1, true, [reader](const Args& a) {
                std::vector<ps::setup::CfgRecord> list;
                bool result = reader(w(a[0]), a.size() > 1 ? w(a[1]) : u"", list);
                return listReport(result, list);
            }};
}

}  // namespace

void addConfigRoutines(Routines& routines)
{
    routines["CfgGetText"] = {"PATH", 1, true, [](const Args& a) {
                                  std::u16string text;
                                  // The reader runs while the report is being built, so `text` is
                                  // filled before the output line below uses it. The text is
                                  // output whatever the flag says.
                                  Report r{flag(ps::setup::CfgGetText(w(a[0]), text))};
                                  r.output("text", u8(text));
                                  return r;
                              }};
    routines["CfgGetTextByKey"] = {"PATH KEY", 2, true, [](const Args& a) {
                                       std::u16string text;
                                       Report r{flag(ps::setup::CfgGetTextByKey(w(a[0]), w(a[1]), text))};
                                       r.output("text", u8(text));
                                       return r;
                                   }};
    routines["CfgGetList"] = listRoutine(&ps::setup::CfgGetList, "PATH [ATTRIBUTE]");
    routines["CfgGetFileList"] = listRoutine(&ps::setup::CfgGetFileList, "PATH [ATTRIBUTE]");
    // Written out instead of using listRoutine(), which would require one argument only; here a[1]
    // is read unconditionally, so KEY is mandatory.
    routines["CfgGetRecord"] = {"PATH KEY", 2, true, [](const Args& a) {
                                    std::vector<ps::setup::CfgRecord> list;
                                    bool result = ps::setup::CfgGetRecord(w(a[0]), w(a[1]), list);
                                    return listReport(result, list);
                                }};
    routines["GetSetupDllPath"] = {"KEY", 1, true, [](const Args& a) {
                                       // The function returns a path and no status, so the result
                                       // is a fixed 0 and the answer is in the output.
                                       Report r{"0"};
                                       r.output("path", u8(ps::setup::GetSetupDllPath(w(a[0]))));
                                       return r;
                                   }};
    routines["CopySetupCFGToSystemDir"] = {"", 0, true, [](const Args&) {
                                               ps::setup::CopySetupCFGToSystemDir();
                                               return Report{"0"};
                                           }};
    routines["IsPrinterType1700"] = {"", 0, true, [](const Args&) {
                                         // The number is printed as it comes, not reduced to 0 or
                                         // 1 as flag() would do.
                                         return Report{std::to_string(ps::setup::IsPrinterType1700())};
                                     }};
    routines["GetWPAMode"] = {"", 0, true, [](const Args&) { return Report{std::to_string(ps::setup::GetWPAMode())}; }};
    routines["IsSupport5G"] = {"", 0, true, [](const Args&) { return Report{std::to_string(ps::setup::IsSupport5G())}; }};
    // Reports the folder currently set and does not run the start-up step of the same name.
    // ReadHeadingText and ReadMultiFuncType below likewise only show the stored value.
    routines["InitModuleDir"] = {"", 0, false, [](const Args&) {
                                     Report r{"0"};
                                     r.output("packageFolder", u8(ps::setup::packageFolder()));
                                     return r;
                                 }};
    routines["ReadHeadingText"] = {"", 0, true, [](const Args&) {
                                       Report r{"0"};
                                       r.output("headingText", u8(ps::setup::headingText()));
                                       return r;
                                   }};
    routines["ReadMultiFuncType"] = {"", 0, true, [](const Args&) {
                                         Report r{"0"};
                                         r.output("packageKind", u8(ps::setup::packageKind()));
                                         return r;
                                     }};
    routines["LoadResText"] = {"ID", 1, true, [](const Args& a) {
                                   // Zero-filled, so the text is empty if nothing is written. The
                                   // ID is read as decimal: "12" is 12, but "0x10" stops at the x
                                   // and gives 0, and text without a leading number makes
                                   // std::stoul throw.
                                   WCHAR buffer[ps::setup::kResTextSize] = {};
                                   ps::setup::LoadResText(static_cast<UINT>(std::stoul(a[0])), buffer);
                                   Report r{"0"};
                                   r.output("text", u8(buffer));
                                   return r;
                               }};
    routines["GetUILanguageName"] = {"", 0, false, [](const Args&) {
                                         // Zero-filled for the same reason: a name that was not
                                         // set appears as empty output beside the fixed result 0.
                                         WCHAR name[128] = {};
                                         ps::setup::GetUILanguageName(name);
                                         Report r{"0"};
                                         r.output("name", u8(name));
                                         return r;
                                     }};
    routines["Is64BitWindows"] = {"", 0, false,
                                  [](const Args&) { return Report{flag(ps::setup::Is64BitWindows())}; }};
}

}  // namespace setupctl
