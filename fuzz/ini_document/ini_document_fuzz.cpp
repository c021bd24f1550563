// Fuzzes the INI parser: any bytes parse, an untouched file writes back byte for byte, and an edit
// reads back after a write.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "profile/ini_document.h"

using ps::profile::IniDocument;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Profile files are a few kilobytes; larger inputs only slow the search down.
    if (size > 64 * 1024) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::parse(bytes);

    // A UTF-16 file of odd length loses its last byte; everything else comes back unchanged.
    bool oddWide = doc.encoding() == ps::profile::Encoding::Utf16Le && size % 2 == 1;
    if (!oddWide && doc.serialize() != bytes) std::abort();

    for (const auto& section : doc.sectionNames()) {
        if (!doc.hasSection(section)) std::abort();
        for (const auto& key : doc.keyNames(section))
            if (!doc.value(section, key)) std::abort();
        doc.sectionLines(section);
    }

    IniDocument edited = doc;
    edited.set(u"Fuzz Section", u"FuzzKey", u"fuzz value");
    IniDocument reread = IniDocument::parse(edited.serialize());
    const std::u16string* value = reread.value(u"fuzz section", u"fuzzkey");
    if (!value || *value != u"fuzz value") std::abort();
    reread.removeKey(u"Fuzz Section", u"FuzzKey");
    if (IniDocument::parse(reread.serialize()).value(u"Fuzz Section", u"FuzzKey")) std::abort();
    if (!doc.sectionNames().empty()) {
        IniDocument without = doc;
        std::u16string first = doc.sectionNames().front();
        without.removeSection(first);
        if (IniDocument::parse(without.serialize()).hasSection(first)) std::abort();
    }
    return 0;
}
