// aclctl: runs one operation of the printer command channel on a queue and prints what it read.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "driverui/acl.h"
#include "spool/winspool.h"

namespace {

using driverui::DeviceSettings;

// Two lower-case digits a byte without separators, the form --send takes, so a printed block can
// be passed back in.
std::string hex(const BYTE* data, size_t size)
{
    std::string text;
    char two[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        text += two;
    }
    return text;
}

// Prints the whole structure whatever the operation was. Fields the operation did not fill show
// their initial value, or what --send put there.
void show(const DeviceSettings& s)
{
    std::printf("silentChecked=%u\n", s.silentChecked);
    std::printf("sendBlock=%s\n", hex(s.sendBlock.data(), s.sendBlock.size()).c_str());
    std::printf("sendTray=%s\n", hex(s.sendTray.data(), s.sendTray.size()).c_str());
    std::printf("sendByte27=%u\n", s.sendByte27);
    std::printf("sleepTime=%u\n", s.sleepTime);
    std::printf("tonerSave=%u\n", s.tonerSave);
    std::printf("silentPrint=%u\n", s.silentPrint);
    std::printf("readBlock=%s\n", hex(s.readBlock.data(), s.readBlock.size()).c_str());
    std::printf("readTray=%s\n", hex(s.readTray.data(), s.readTray.size()).c_str());
    std::printf("readByte27=%u\n", s.readByte27);
    std::printf("autoOffEnabled=%u\n", s.autoOffEnabled);
    std::printf("autoOffTime=%u\n", s.autoOffTime);
    std::printf("autoOffCondition=%u\n", s.autoOffCondition);
    std::printf("deviceLevel=%d\n", s.deviceLevel);
}

bool number(const std::string& text, long& value)
{
    char* end = nullptr;
    // Base 0 accepts decimal, 0x for hexadecimal and a leading 0 for octal, so "010" is 8.
    value = std::strtol(text.c_str(), &end, 0);
    // An empty text also leaves end at a terminating zero, hence the separate test. "5x" is
    // refused because end stops at the x.
    return !text.empty() && *end == 0;
}

// A tag as the printer knows it; a bare object name is wrapped into one.
std::string tagOf(const std::string& text)
{
    return text.starts_with("<!--") ? text : "<!--#ssi IDr " + text + " -->";
}

int usage()
{
    std::fprintf(stderr,
                 "usage: aclctl QUEUE OPERATION [ARGS] [--send HEX]\n"
                 "  QueryAutoPowerOff | GetNamedValue OBJECT | SetNamedValue OBJECT VALUE | GetSleepTime | SetSleepTime N\n"
                 "  GetSilentPrint | SetSilentPrint 0|1 | GetTonerSave | SetTonerSave 0|1 | GetDeviceBlock\n"
                 "  SetDeviceBlock SELECTOR --send <28 bytes> | GetTrayBlock | SetTrayBlock --send <13 bytes>\n"
                 "  GetLevel | SetLevel N | SendDeviceAction N | SendConfirmedCommand\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    std::string send;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // --send may stand anywhere, and the last one wins. Without a value after it, it counts as
        // an ordinary argument.
        if (arg == "--send" && i + 1 < argc) send = argv[++i];
        else args.push_back(arg);
    }
    // The queue and the operation must both be there before args[1] and begin() + 2 are used.
    if (args.size() < 2) return usage();
    const std::string& operation = args[1];
    std::vector<std::string> rest(args.begin() + 2, args.end());
    std::vector<long> numbers;
    for (const auto& a : rest) {
        long n = 0;
        // Each argument gets an entry, -1 if it is no number, so that numbers and rest share their
        // indexes. SetNamedValue relies on this: its object name fills slot 0 and its value is
        // numbers[1].
        numbers.push_back(number(a, n) ? n : -1);
    }

    DeviceSettings settings;
    if (!send.empty()) {
        std::vector<BYTE> bytes;
        for (size_t i = 0; i + 1 < send.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::strtoul(send.substr(i, 2).c_str(), nullptr, 16)));
        // The length alone decides which block is meant: 56 digits make the 28 bytes of a device
        // block, 26 digits the 13 of a tray block. The last device byte, index 27, is kept apart
        // in sendByte27.
        if (bytes.size() == driverui::acl::DeviceBlock::kSize) {
            std::copy_n(bytes.begin(), settings.sendBlock.size(), settings.sendBlock.begin());
            settings.sendByte27 = bytes.back();
        } else if (bytes.size() == driverui::acl::TrayBlock::kSize) {
            std::copy(bytes.begin(), bytes.end(), settings.sendTray.begin());
        } else {
            std::fprintf(stderr, "aclctl: --send takes 28 bytes (device block) or 13 bytes (tray block) in hex\n");
            // Returns before the queue is opened, so there is no handle to close.
            return 2;
        }
    }

    std::u16string queue = ps::to_utf16(args[0]);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(queue.data(), &printer, nullptr)) {
        std::fprintf(stderr, "aclctl: no queue \"%s\" (%u)\n", args[0].c_str(), GetLastError());
        return 1;
    }

    long value = 0;
    bool showValue = false;
    using Op = std::function<BOOL()>;
    auto needs = [&](size_t n) { return rest.size() == n; };
    // Each operation is stored with the exact number of arguments it takes. The lambdas index rest
    // and numbers unchecked, so that count must cover the highest index they use. They capture by
    // reference and must run while the printer is open.
    const std::map<std::string, std::pair<size_t, Op>> operations{
        {"QueryAutoPowerOff", {0, [&] { return driverui::QueryAutoPowerOff(printer, settings); }}},
        {"GetNamedValue", {1, [&] { showValue = true; return driverui::GetNamedValue(printer, tagOf(rest[0]), value); }}},
        {"SetNamedValue", {2, [&] { return driverui::SetNamedValue(printer, rest[0], numbers[1]); }}},
        {"GetSleepTime", {0, [&] { return driverui::GetSleepTime(printer, settings); }}},
        {"SetSleepTime", {1, [&] { return driverui::SetSleepTime(printer, static_cast<WORD>(numbers[0])); }}},
        {"GetSilentPrint", {0, [&] { return driverui::GetSilentPrint(printer, settings); }}},
        {"SetSilentPrint", {1, [&] { return driverui::SetSilentPrint(printer, static_cast<BYTE>(numbers[0])); }}},
        {"GetTonerSave", {0, [&] { return driverui::GetTonerSave(printer, settings); }}},
        {"SetTonerSave", {1, [&] { return driverui::SetTonerSave(printer, static_cast<BYTE>(numbers[0])); }}},
        {"GetDeviceBlock", {0, [&] { return driverui::GetDeviceBlock(printer, settings); }}},
        {"SetDeviceBlock", {1, [&] { return driverui::SetDeviceBlock(printer, settings, static_cast<WORD>(numbers[0])); }}},
        {"GetTrayBlock", {0, [&] { return driverui::GetTrayBlock(printer, settings); }}},
        {"SetTrayBlock", {0, [&] { return driverui::SetTrayBlock(printer, settings); }}},
        {"GetLevel", {0, [&] { return driverui::GetLevel(printer, settings); }}},
        {"SetLevel", {1, [&] { return driverui::SetLevel(printer, numbers[0]); }}},
        {"SendDeviceAction", {1, [&] { return driverui::SendDeviceAction(printer, static_cast<WORD>(numbers[0])); }}},
        {"SendConfirmedCommand", {0, [&] { return driverui::SendConfirmedCommand(printer); }}},
    };
    auto it = operations.find(operation);
    // The end test comes first because needs reads through the iterator. The queue is already open
    // by now, so an unknown queue is reported ahead of a wrong operation.
    if (it == operations.end() || !needs(it->second.first)) {
        ClosePrinter(printer);
        return usage();
    }
    BOOL result = it->second.second();
    ClosePrinter(printer);
    // A failed operation shows only as result=0; the exit code is 0 either way. Code 1 means the
    // queue did not open, 2 a wrong command line.
    std::printf("result=%d\n", result ? 1 : 0);
    // Only GetNamedValue sets showValue; the other operations leave value at 0.
    if (showValue) std::printf("value=%ld\n", value);
    show(settings);
    return 0;
}
