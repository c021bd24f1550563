// The built-in "iphlpapi.dll", with the exports PRINTSUITE_IPHLPAPI_MISSING leaves out, so callers can
// meet a system whose IP Helper lacks a function or is not there at all.
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "iphlp/iphlpapi.h"
#include "module/builtin.h"

namespace {

const ps::module::BuiltinExport kAll[] = {
    PS_BUILTIN_EXPORT(GetAdaptersInfo), PS_BUILTIN_EXPORT(GetAdaptersAddresses), PS_BUILTIN_EXPORT(GetIpAddrTable),
    PS_BUILTIN_EXPORT(GetIpNetTable2),  PS_BUILTIN_EXPORT(GetIpNetTable),        PS_BUILTIN_EXPORT(FreeMibTable),
    PS_BUILTIN_EXPORT(NotifyAddrChange),
};

std::string trimmed(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

namespace ps::iphlp {

void applyMissingSetting()
{
    // The table the module points at must outlive every lookup: one per process, rebuilt in place
    // only by this hook (tests switch the setting between cases, never while a lookup runs).
    static std::mutex lock;
    static auto* exports = new std::vector<module::BuiltinExport>;
    std::lock_guard guard(lock);
    std::vector<std::string> missing;
    if (const char* setting = std::getenv("PRINTSUITE_IPHLPAPI_MISSING")) {
        std::string_view rest = setting;
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string name = trimmed(rest.substr(0, comma));
            if (!name.empty()) missing.push_back(name);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    for (const auto& name : missing)
        if (sameNameIgnoringCase(name, "iphlpapi.dll")) {
            module::removeBuiltinModule(u"iphlpapi.dll");
            return;
        }
    exports->clear();
    for (const auto& e : kAll) {
        bool left = false;
        for (const auto& name : missing) left |= name == e.name;
        if (!left) exports->push_back(e);
    }
    module::addBuiltinModule(u"iphlpapi.dll", exports->data(), exports->size());
}

}  // namespace ps::iphlp

namespace {

const bool kAdded = [] {
    ps::iphlp::applyMissingSetting();
    return true;
}();

}  // namespace
