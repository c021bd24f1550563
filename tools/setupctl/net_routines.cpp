// setupctl: finding printers on the network, the address checks, the command channel's bytes and
// the TCP/IP port names.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text.h"
#include "routines.h"
#include "setup/discovery.h"
#include "setup/net_address.h"
#include "setup/soc_probe.h"
#include "setup/tcpip_ports.h"
#include "setup/usb_exchange.h"
#include "setup/usb_search.h"

namespace setupctl {

namespace {

// These two carry text across the boundary: command-line arguments go to setup's library as
// UTF-16, and its UTF-16 results come back as UTF-8 for the std::string fields of Report.
std::u16string w(const std::string& text) { return ps::to_utf16(text); }
std::string u8(std::u16string_view text) { return ps::to_utf8(text); }
std::string flag(bool value) { return value ? "1" : "0"; }

// Hex digits (blanks and colons ignored) as bytes; std::invalid_argument for anything else.
std::vector<BYTE> fromHex(const std::string& text)
{
    // Separators are dropped before the digits are paired, so they need not stand between whole
    // bytes: "1:234" becomes "1234" and gives 0x12, 0x34.
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != ':') digits += c;
    // Both checks must come before the conversion. The even length ensures that substr below
    // yields two digits each time, and the character check keeps out text such as "+f", which
    // std::stoul would accept by itself. Empty text passes both and gives an empty vector.
    if (digits.size() % 2 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        throw std::invalid_argument("hex digits expected");
    std::vector<BYTE> bytes;
    // Two digits make at most 0xff, so the cast to BYTE loses nothing: "0aff" gives 10, then 255.
    for (size_t i = 0; i < digits.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Writes two lower-case digits a byte without separators, a form that fromHex reads back to the
// same bytes.
std::string hex(const std::vector<BYTE>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The high half comes first: for 0x3a, b >> 4 is 3 and b & 15 is 10, which gives "3a".
    for (BYTE b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// One record a found printer: model, address, printer name, MAC, model key, flag.
void printers(Report& report, const std::vector<ps::setup::NetPrinterInfo>& found)
{
    // Both network searches report through here, so their records have the same columns and can be
    // compared directly.
    for (const auto& p : found)
        report.records.push_back({u8(p.model), u8(p.address), u8(p.printerName), u8(p.mac), u8(p.modelKey), std::to_string(p.seen)});
}

}  // namespace

// Fills the table that main looks routines up in. Each entry gives the usage text, the least
// number of arguments, whether main must load setup's configuration first, and the function to
// run. main checks the argument count before calling, so the lambdas index the required arguments
// unchecked; raise the count when a lambda reads one more. A std::exception thrown inside a lambda
// ends in main as a "bad argument" message and exit code 2.
void addNetRoutines(Routines& r)
{
    r["IsIPv6AddressText"] = {"TEXT", 1, false, [](const Args& a) { return Report{flag(ps::setup::IsIPv6AddressText(w(a[0])))}; }};
    r["FormatIPv6Address"] = {"HEX32", 1, false, [](const Args& a) {
                                  auto bytes = fromHex(a[0]);
                                  // fromHex accepts any even number of digits, while the array
                                  // holds exactly 16 bytes: more would make std::copy write past
                                  // its end, and fewer would leave its tail uninitialised.
                                  if (bytes.size() != 16) throw std::invalid_argument("16 bytes expected");
                                  std::array<BYTE, 16> address;
                                  std::copy(bytes.begin(), bytes.end(), address.begin());
                                  Report report{"0"};
                                  report.output("address", ps::setup::FormatIPv6Address(address));
                                  return report;
                              }};
    r["IsMakerMacAddress"] = {"MAC", 1, false, [](const Args& a) { return Report{flag(ps::setup::IsMakerMacAddress(w(a[0])))}; }};
    r["GetLocalIPv4Addresses"] = {"", 0, false, [](const Args&) {
                                      std::vector<std::string> addresses;
                                      // The call has to run before the loop, since it fills the
                                      // list. The result line shows the function's own return
                                      // value, not a count taken from the list.
                                      Report report{std::to_string(ps::setup::GetLocalIPv4Addresses(addresses))};
                                      for (auto& address : addresses) report.records.push_back({address});
                                      return report;
                                  }};
    // The result is a fixed 0 here; what the call found shows only in the address line.
    r["GetLocalIPByHostName"] = {"", 0, false, [](const Args&) {
                                     std::string address;
                                     ps::setup::GetLocalIPByHostName(address);
                                     Report report{"0"};
                                     report.output("address", address);
                                     return report;
                                 }};
    r["CheckFirstAdapterFlags"] = {"", 0, false, [](const Args&) { return Report{flag(ps::setup::CheckFirstAdapterFlags())}; }};
    r["HasWirelessAdapter"] = {"", 0, false, [](const Args&) { return Report{flag(ps::setup::HasWirelessAdapter())}; }};
    r["PingHost"] = {"ADDRESS", 1, false, [](const Args& a) { return Report{flag(ps::setup::PingHost(w(a[0])))}; }};
    // Runs the reply parser on bytes typed by hand, so a reply can be tried without a printer. The
    // three fields are printed whatever the parser returns, so read them together with the result.
    r["ParseDiscoveryReply"] = {"HEXBYTES", 1, false, [](const Args& a) {
                                    auto bytes = fromHex(a[0]);
                                    ps::setup::NetPrinterInfo info;
                                    Report report{std::to_string(ps::setup::ParseDiscoveryReply(info, bytes.data(), bytes.size()))};
                                    report.output("model", u8(info.model));
                                    report.output("printername", u8(info.printerName));
                                    report.output("mac", u8(info.mac));
                                    return report;
                                }};
    r["snmpGetRequest"] = {"sysName|sysDescr|sysObjectID", 1, false, [](const Args& a) {
                               // Only the exact texts sysName and sysDescr are told apart; any
                               // other argument, even "sysname", selects sysObjectID.
                               BYTE arc = a[0] == "sysName" ? ps::setup::kSysName
                                          : a[0] == "sysDescr" ? ps::setup::kSysDescr
                                                               : ps::setup::kSysObjectId;
                               Report report{"0"};
                               // The entry does not ask for the configuration, so the community is
                               // what netSettings() holds without main having loaded it, unless
                               // --language was given, which loads it too.
                               report.output("bytes", hex(ps::setup::snmpGetRequest(arc, ps::setup::netSettings().community)));
                               return report;
                           }};
    r["buildAclRequest"] = {"address|hostname", 1, false, [](const Args& a) {
                                Report report{"0"};
                                // Only "hostname" selects the named query, which takes the name to
                                // ask for as a second argument; any other text gives the address
                                // query.
                                report.output("bytes", hex(a[0] == "hostname" ? ps::setup::buildAclRequest(ps::setup::Command::QueryNamed,
                                                                                                          ps::setup::kHostNameQuery)
                                                                              : ps::setup::buildAclRequest(ps::setup::Command::AddressQuery)));
                                return report;
                            }};
    r["GetPrinterIP"] = {"PORT", 1, false, [](const Args& a) {
                             std::string ipv4, ipv6;
                             // The call fills both strings while the report is being built, so the
                             // outputs must be added afterwards. They are printed even when the
                             // result is 0.
                             Report report{flag(ps::setup::GetPrinterIP(w(a[0]), ipv4, ipv6))};
                             report.output("ipv4", ipv4);
                             report.output("ipv6", ipv6);
                             return report;
                         }};
    r["GetPrinterHostName"] = {"PORT", 1, false, [](const Args& a) {
                                   std::string name;
                                   Report report{flag(ps::setup::GetPrinterHostName(w(a[0]), name))};
                                   report.output("hostname", name);
                                   return report;
                               }};
    r["IsPrinterAvailable"] = {"PORT", 1, false, [](const Args& a) { return Report{flag(ps::setup::IsPrinterAvailable(w(a[0])))}; }};
    r["AddTcpipPort"] = {"ADDRESS MONITOR LIBRARY", 3, true, [](const Args& a) {
                             std::u16string port;
                             Report report{flag(ps::setup::AddTcpipPort(w(a[0]), w(a[1]), w(a[2]), port))};
                             report.output("port", u8(port));
                             return report;
                         }};
    // The result is always 0, so the outcome has to be read from the port line.
    r["ReplaceTcpipPort"] = {"ADDRESS", 1, true, [](const Args& a) {
                                 std::u16string port;
                                 ps::setup::ReplaceTcpipPort(w(a[0]), port);
                                 Report report{"0"};
                                 report.output("port", u8(port));
                                 return report;
                             }};
    r["SearchUSBPrint"] = {"[1: ask addresses]", 0, true, [](const Args& a) {
                               std::vector<ps::setup::UsbPrinterInfo> found;
                               // The argument is optional, with a minimum count of 0, so emptiness
                               // is tested before a[0] is read. Only the exact text "1" turns the
                               // address queries on.
                               Report report{flag(ps::setup::SearchUSBPrint(found, !a.empty() && a[0] == "1"))};
                               for (const auto& f : found)
                                   report.records.push_back({u8(f.model), u8(f.port), u8(f.ipv4), u8(f.ipv6), u8(f.hostName)});
                               // Read after the search so that a change made during it is shown;
                               // it is printed even when no printer was found.
                               report.output("g_bNewSocPrinter", std::to_string(ps::setup::g_bNewSocPrinter.load()));
                               return report;
                           }};
    r["SearchUSBFaxPrint"] = {"", 0, true, [](const Args&) {
                                  std::vector<ps::setup::UsbPrinterInfo> found;
                                  Report report{flag(ps::setup::SearchUSBFaxPrint(found))};
                                  for (const auto& f : found) report.records.push_back({u8(f.model), u8(f.port)});
                                  return report;
                              }};
    // result=0 means only that the call returned; the routine reports nothing else.
    r["JudgeCurrentPrinterCode"] = {"", 0, true, [](const Args&) {
                                        ps::setup::JudgeCurrentPrinterCode();
                                        return Report{"0"};
                                    }};
    r["RestartFaxDevice"] = {"", 0, true, [](const Args&) {
                                 ps::setup::RestartFaxDevice();
                                 return Report{"0"};
                             }};
    r["sendAclCommandToJudgeSoc"] = {"PORT", 1, false, [](const Args& a) {
                                         ps::setup::sendAclCommandToJudgeSoc(w(a[0]));
                                         Report report{"0"};
                                         // The call's finding is taken from this shared flag, as
                                         // the result line is a fixed 0.
                                         report.output("g_bNewSocPrinter", std::to_string(ps::setup::g_bNewSocPrinter.load()));
                                         return report;
                                     }};
    r["JudgeSocByHardId"] = {"HARDWAREID", 1, true, [](const Args& a) { return Report{flag(ps::setup::JudgeSocByHardId(w(a[0])))}; }};
    r["MakeUniquePortName"] = {"BASE", 1, false, [](const Args& a) {
                                   Report report{"0"};
                                   report.output("port", u8(ps::setup::MakeUniquePortName(w(a[0]))));
                                   return report;
                               }};
    r["MakeUniquePrinterName"] = {"BASE OFFSET", 2, false, [](const Args& a) {
                                      Report report{"0"};
                                      // std::stoi throws for text that does not start with a
                                      // number or is out of range, which main reports as a bad
                                      // argument. It ignores trailing characters, so "3x" counts
                                      // as 3.
                                      report.output("printer", u8(ps::setup::MakeUniquePrinterName(w(a[0]), std::stoi(a[1]))));
                                      return report;
                                  }};
    r["GetPrinterNameByModelPort"] = {"MODEL PORT", 2, true, [](const Args& a) {
                                          Report report{"0"};
                                          report.output("printer", u8(ps::setup::GetPrinterNameByModelPort(w(a[0]), w(a[1]))));
                                          return report;
                                      }};
    r["SearchNetPrinterIPv4"] = {"MODELKEY MODE (1: SNMP, else SLP)", 2, true, [](const Args& a) {
                                     std::vector<ps::setup::NetPrinterInfo> found;
                                     // The mode is handed on as text, unchecked. The found list
                                     // stands between the key and the mode here, but comes first
                                     // in the IPv6 search.
                                     ps::setup::SearchNetPrinterIPv4(w(a[0]), found, w(a[1]));
                                     Report report{std::to_string(found.size())};
                                     printers(report, found);
                                     return report;
                                 }};
    r["SearchNetPrinterIPv6"] = {"MODELKEY", 1, true, [](const Args& a) {
                                     std::vector<ps::setup::NetPrinterInfo> found;
                                     ps::setup::SearchNetPrinterIPv6(found, w(a[0]));
                                     // The result is the number of records that follow, so a
                                     // search that finds nothing prints result=0 and no records.
                                     Report report{std::to_string(found.size())};
                                     printers(report, found);
                                     return report;
                                 }};
}

}  // namespace setupctl
