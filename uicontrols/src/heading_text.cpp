// The package's heading text: read once from SetupCFG at setup's start, read by every page.
#include "uicontrols/heading_text.h"

#include <algorithm>
#include <atomic>
#include <pugixml.hpp>

#include "base/text.h"

namespace {

constexpr size_t kHeadingUnits = 1024;  // 1,023 units and the terminating zero
WCHAR g_headingText[kHeadingUnits] = {};

std::atomic<ps::uicontrols::SetupCfgSource> g_source{nullptr};

}  // namespace

namespace ps::uicontrols {

void setSetupCfgSource(SetupCfgSource source) { g_source.store(source); }

void readHeadingTextFrom(const pugi::xml_document& document)
{
    // The string value of the element, as an XPath string() gives it: all its text, nested included.
    pugi::xpath_query query("string(/SERTUP_INFO/Headingline/Content)");
    std::u16string text = to_utf16(query.evaluate_string(document));
    size_t units = std::min(text.size(), kHeadingUnits - 1);
    std::copy_n(text.data(), units, g_headingText);
    g_headingText[units] = 0;
}

}  // namespace ps::uicontrols

void ReadHeadingText()
{
    ps::uicontrols::SetupCfgSource source = g_source.load();
    const pugi::xml_document* document = source ? source() : nullptr;
    if (!document) {
        g_headingText[0] = 0;
        return;
    }
    ps::uicontrols::readHeadingTextFrom(*document);
}

const WCHAR* GetHeadingText() { return g_headingText; }
