// setupctl: system checks, registry keys, files and INF copies.
#include <string>
#include <type_traits>

#include "base/text.h"
#include "clock/time.h"
#include "routines.h"
#include "setup/common.h"
#include "setup/file_routines.h"
#include "setup/oem_inf.h"
#include "setup/processes.h"
#include "setup/product_keys.h"
#include "setup/services.h"
#include "setup/shortcuts.h"
#include "setup/system_checks.h"

namespace setupctl {

namespace {

std::u16string w(const std::string& text) { return ps::to_utf16(text); }
std::string u8(std::u16string_view text) { return ps::to_utf8(text); }
// Truth values leave this file as the digits 1 and 0, the same form the integer results take, so a
// reader of "result=" needs one parser for both.
std::string flag(bool value) { return value ? "1" : "0"; }

// A routine without outputs whose result is an integer or a truth value.
template <class F>
Routine simple(const char* usage, size_t arguments, bool needsConfig, F run)
{
    // The argument count covers what the lambdas index without looking: one that reads a[2]
    // unguarded has to be registered with at least 3. The callable is copied into the stored
    // lambda, so it may be a temporary at the registration.
    return {usage, arguments, needsConfig, [run](const Args& a) {
                using Result = decltype(run(a));
                Report report;
                // The result type picks the branch at compile time. The void case has to be split
                // off first, because a call returning void can neither be passed to flag nor to
                // std::to_string; the branches not taken are discarded and need not compile for
                // that callable.
                if constexpr (std::is_void_v<Result>) {
                    run(a);
                    // A void routine reports 0 whenever it returns, so this 0 says that the call
                    // came back and not that its work succeeded.
                    report.result = "0";
                } else if constexpr (std::is_same_v<Result, bool>) {
                    report.result = flag(run(a));
                } else {
                    // Integers are printed in decimal and keep their sign, so -1 is reported as
                    // "-1".
                    report.result = std::to_string(run(a));
                }
                return report;
            }};
}

}  // namespace

// Fills the table that maps a command-line name to its Routine. Assignment through r[...] replaces
// an entry already stored under that name, so a name used twice keeps the later registration. The
// true or false after the count marks whether the routine needs the package's configuration.
void addSystemRoutines(Routines& r)
{
    // Built by hand because simple has no place for a second value. The call sits in the report's
    // initializer, so code is filled before the output line reads it. With the version set to
    // 5.2;server;r2 the report is result 0 and code 12.
    r["GetOSVersion"] = {"", 0, false, [](const Args&) {
                             int code = 0;
                             Report report{std::to_string(ps::setup::GetOSVersion(&code))};
                             report.output("code", std::to_string(code));
                             return report;
                         }};
    r["GetStyleSwitch"] = {"", 0, false, [](const Args&) {
                               // The answer here is a text, which std::to_string cannot take, so
                               // it goes out as the named output "style" and the result is a fixed
                               // 0.
                               Report report{"0"};
                               report.output("style", u8(ps::setup::GetStyleSwitch()));
                               return report;
                           }};
    r["IsWindows8OrLater"] = simple("", 0, false, [](const Args&) { return ps::setup::IsWindows8OrLater(); });
    r["ShowMessageBox"] = simple("TYPE LANGUAGE TEXT CAPTION", 4, false, [](const Args& a) {
        // Base 0 lets TYPE be written in decimal, hex or octal: "64", "0x40" and "0100" give the
        // same value. Text that does not start with a number makes std::stoul throw. The converted
        // texts are temporaries that live until the end of the full expression, so their c_str
        // pointers stay valid throughout the call.
        return ps::setup::ShowMessageBox(static_cast<UINT>(std::stoul(a[0], nullptr, 0)), w(a[1]), nullptr,
                                         w(a[2]).c_str(), w(a[3]).c_str());
    });
    r["IsPrinterInfPresent"] = simple("", 0, true, [](const Args&) { return ps::setup::IsPrinterInfPresent(); });
    r["IsScannerInfPresent"] = simple("MODEL", 1, true, [](const Args& a) { return ps::setup::IsScannerInfPresent(w(a[0])); });
    r["IsPackageModelInstalled"] = simple("", 0, true, [](const Args&) { return ps::setup::IsPackageModelInstalled(); });
    r["TruncateAtHash"] = {"TEXT", 1, false, [](const Args& a) {
                               // The routine edits its text in place, so it gets a writable copy.
                               // Zeros written into the buffer do not change text.size(), which is
                               // what lets the loop below reach the parts behind them.
                               std::u16string text = w(a[0]);
                               ps::setup::TruncateAtHash(text.data());
                               Report report{"0"};
                               // The names it leaves, one a record.
                               for (size_t from = 0; from < text.size();) {
                                   // Built from a pointer, the name stops at the next zero, and
                                   // the step past it adds 1 for that zero. Were the buffer "AB",
                                   // zero, "CD" (size 5), the starts would be 0 and 3, and the
                                   // next one, 6, ends the loop. Two zeros in a row give an empty
                                   // record.
                                   std::u16string name(text.c_str() + from);
                                   report.records.push_back({u8(name)});
                                   from += name.size() + 1;
                               }
                               return report;
                           }};
    r["WriteUpdateToolVersion"] = simple("MODEL", 1, true, [](const Args& a) { ps::setup::WriteUpdateToolVersion(w(a[0])); });
    r["DeleteUpdateToolKey"] = simple("MODEL", 1, false, [](const Args& a) { return ps::setup::DeleteUpdateToolKey(w(a[0])); });
    r["IsProcessRunning"] = simple("NAME", 1, false, [](const Args& a) { return ps::setup::IsProcessRunning(w(a[0])); });
    r["KillProcessByName"] = simple("NAME", 1, false, [](const Args& a) { ps::setup::KillProcessByName(w(a[0])); });
    r["SetDeviceReinstallFlag"] = simple("DEVICEID 1|0", 2, false, [](const Args& a) {
        // The comparison is exact: "1" sets the flag, while "0", "01" and "true" alike pass false.
        return ps::setup::SetDeviceReinstallFlag(w(a[0]), a[1] == "1");
    });
    r["RestartDeviceByCommand"] = simple("INSTANCEID", 1, false, [](const Args& a) { ps::setup::RestartDeviceByCommand(w(a[0])); });
    r["CreateFolderPath"] = simple("WINPATH", 1, false, [](const Args& a) { ps::setup::CreateFolderPath(w(a[0])); });
    r["CheckVCRuntime"] = simple("", 0, false, [](const Args&) { return ps::setup::CheckVCRuntime(); });
    r["InstallVCRuntime"] = simple("", 0, false, [](const Args&) { ps::setup::InstallVCRuntime(); });
    r["SetPrinterOfflineReset"] = simple("PRINTER", 1, false, [](const Args& a) { ps::setup::SetPrinterOfflineReset(w(a[0])); });
    r["ModifyPrinterName"] = simple("PRINTER NEWNAME", 2, false,
                                    [](const Args& a) { ps::setup::ModifyPrinterName(w(a[0]), w(a[1])); });

    r["WriteProductKeys"] = simple("KEYNAME LANGUAGE SUFFIX [IP] [TIME]", 3, true, [](const Args& a) {
        // Without a TIME argument the tick count in decimal stands in, so the text differs from
        // run to run; pass a TIME where the output must be repeatable. TIME is found by position,
        // so an IP, if need be an empty '', has to come before it.
        std::u16string time = a.size() > 4 ? w(a[4]) : w(std::to_string(GetTickCount()));
        // The time goes first here although it is last on the command line. IP is optional and
        // becomes an empty text when there are three arguments.
        return ps::setup::WriteProductKeys(time, w(a[0]), w(a[1]), w(a[2]), a.size() > 3 ? w(a[3]) : u"");
    });
    r["WriteInstallInfo"] = simple("DISPLAYNAME", 1, true, [](const Args& a) { return ps::setup::WriteInstallInfo(w(a[0])); });
    r["ReadInstalledLanguage"] = {"", 0, true, [](const Args&) {
                                      std::u16string language;
                                      // The language is an out parameter: the call in this
                                      // initializer has to run before the output line below
                                      // converts it.
                                      Report report{std::to_string(ps::setup::ReadInstalledLanguage(language))};
                                      report.output("language", u8(language));
                                      return report;
                                  }};
    r["AddRunValue"] = simple("COMMAND VALUENAME", 2, false,
                              [](const Args& a) { return ps::setup::AddRunValue(w(a[0]), w(a[1])); });

    r["CopyFolderTree"] = simple("SOURCE DESTINATION ROOTBYTES", 3, false, [](const Args& a) {
        // ROOTBYTES is read in base 10, unlike the message box type: "16" gives 16, but "0x10"
        // stops at the x and gives 0.
        return ps::setup::CopyFolderTree(w(a[0]), w(a[1]), std::stoul(a[2]));
    });
    r["CopyPackageFolderOrExit"] = simple("SOURCE DESTINATION ROOTBYTES LANGUAGE", 4, true, [](const Args& a) {
        // ROOTBYTES follows the same decimal rule as in CopyFolderTree. The configuration is
        // needed here, whereas the plain tree copy runs without it.
        return ps::setup::CopyPackageFolderOrExit(nullptr, w(a[0]), w(a[1]), std::stoul(a[2]), w(a[3]));
    });
    r["DeleteFolderTree"] = simple("FOLDER", 1, false, [](const Args& a) { return ps::setup::DeleteFolderTree(w(a[0])); });
    r["RemoveEmptyFolders"] = simple("FOLDER", 1, false, [](const Args& a) { return ps::setup::RemoveEmptyFolders(w(a[0])); });
    r["DeleteProfileFolders"] = simple("", 0, true, [](const Args&) { ps::setup::DeleteProfileFolders(); });
    r["StartStiService"] = simple("", 0, false, [](const Args&) { return ps::setup::StartStiService(); });
    r["RestartSpooler"] = simple("", 0, false, [](const Args&) { ps::setup::RestartSpooler(); });
    r["RemoveDriverFiles"] = simple("", 0, true, [](const Args&) { return ps::setup::RemoveDriverFiles(); });
    r["CopyPrintProcessorFile"] = simple("", 0, true, [](const Args&) { ps::setup::CopyPrintProcessorFile(); });
    r["RebootSystem"] = simple("", 0, false, [](const Args&) { return ps::setup::RebootSystem(); });
    r["CreateStartMenuShortcuts"] = simple("LANGUAGE PROGRAMFOLDER MODEL", 3, true, [](const Args& a) {
        ps::setup::CreateStartMenuShortcuts(w(a[0]), w(a[1]), w(a[2]));
    });
    r["CreateScanDesktopShortcut"] = simple("BASENAME PROGRAMFOLDER DEVICE", 3, true, [](const Args& a) {
        return ps::setup::CreateScanDesktopShortcut(w(a[0]), w(a[1]), w(a[2]));
    });
    r["CopyUninstallerFiles"] = simple("LANGUAGE", 1, true, [](const Args& a) { ps::setup::CopyUninstallerFiles(w(a[0])); });
    // Both texts are handed on as typed, and the number that comes back is reported unchanged as
    // the result.
    r["RemoveOemInfs"] = simple("KEY EXPECTED", 2, false,
                                [](const Args& a) { return ps::setup::RemoveOemInfs(w(a[0]), w(a[1])); });
}

}  // namespace setupctl
