// Fuzzes the package configuration: the input's first line is an element path, its second a key (also
// used as the attribute name), the rest the document. Every reader must answer without overrunning
// its records and with texts no longer than 1,023 characters.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/text.h"
#include "setup/setup_cfg.h"

using namespace ps::setup;

namespace {

std::string_view takeLine(std::string_view& bytes)
{
    size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    return line;
}

// Without a document a reader returns false and leaves the list (one record) as it was; with one it
// clears the list first and is true when it added a record.
void checkRecords(const std::vector<CfgRecord>& list, bool result, bool loaded)
{
    if (loaded ? result != !list.empty() : result || list.size() != 1) std::abort();
    for (const auto& r : list)
        if (ps::wlen(r.attribute) > kCfgTextMax || ps::wlen(r.text) > kCfgTextMax) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Package configurations are tens of kilobytes; larger inputs only slow the search down.
    if (size > 256 * 1024) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u16string path = ps::to_utf16(takeLine(bytes));
    std::u16string key = ps::to_utf16(takeLine(bytes));
    bool loaded = loadSetupCfgBytes(bytes);

    std::u16string text = u"untouched";
    bool result = CfgGetText(path, text);
    if (result != loaded || (loaded ? text.size() > kCfgTextMax : text != u"untouched")) std::abort();
    text = u"untouched";
    if (!CfgGetTextByKey(path, key, text) && text != u"untouched") std::abort();
    if (text.size() > kCfgTextMax && text != u"untouched") std::abort();

    using ListReader = bool (*)(std::u16string_view, std::u16string_view, std::vector<CfgRecord>&);
    for (ListReader reader : {ListReader(&CfgGetList), ListReader(&CfgGetFileList), ListReader(&CfgGetRecord)}) {
        std::vector<CfgRecord> list(1);
        checkRecords(list, reader(path, key, list), loaded);
    }
    replaceSystembit(text);
    unloadSetupCfg();
    return 0;
}
