// The package configuration document and its five readers, on pugixml.
#include "setup/setup_cfg.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <pugixml.hpp>

#include "base/debug.h"
#include "base/text.h"
#include "fs/files.h"
#include "process/process.h"
#include "setup/paths.h"
#include "uicontrols/heading_text.h"

namespace ps::setup {

namespace {

// Loaded on the UI thread before any worker starts and only read afterwards, as the readers' callers
// do; replacing it is for start-up and tests.
std::unique_ptr<pugi::xml_document>& document()
{
    static auto* d = new std::unique_ptr<pugi::xml_document>;
    return *d;
}

// The document as the UI controls' ReadHeadingText asks for it; null when nothing is loaded.
const pugi::xml_document* loadedDocument() { return document().get(); }

// Installs the loader as the UI controls' configuration source (once is enough; again costs nothing).
void offerToUiControls() { ps::uicontrols::setSetupCfgSource(&loadedDocument); }

// The first top-level element, or an empty node when there is no document or no element.
pugi::xml_node rootElement()
{
    auto& d = document();
    return d ? d->document_element() : pugi::xml_node();
}

std::u16string cut(std::u16string text)
{
    if (text.size() > kCfgTextMax) text.resize(kCfgTextMax);
    return text;
}

// The text of a selected node: an element's first plain or CDATA child, an attribute's value, or a
// text node's own value.
std::u16string textOf(const pugi::xpath_node& node)
{
    if (node.attribute()) return cut(to_utf16(node.attribute().value()));
    pugi::xml_node n = node.node();
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) return cut(to_utf16(n.value()));
    return cut(to_utf16(n.child_value()));
}

// The nodes an XPath selects from the document node (so relative and absolute paths read the same
// elements), in document order; nothing for a malformed expression.
pugi::xpath_node_set select(std::u16string_view path)
{
    auto& d = document();
    if (!d) return {};
    try {
        pugi::xpath_node_set nodes = d->select_nodes(to_utf8(path).c_str());
        nodes.sort();
        return nodes;
    } catch (const pugi::xpath_exception&) {
        return {};
    }
}

void copyInto(WCHAR (&field)[1024], std::u16string_view text)
{
    size_t n = std::min(text.size(), kCfgTextMax);
    std::copy_n(text.data(), n, field);
    field[n] = 0;
}

CfgRecord record(std::u16string_view attribute, std::u16string_view text)
{
    CfgRecord r;
    copyInto(r.attribute, attribute);
    copyInto(r.text, text);
    return r;
}

std::u16string attributeValue(const pugi::xml_node& element, const std::string& name)
{
    if (name.empty()) return {};
    for (pugi::xml_attribute a : element.attributes())
        if (name == a.name()) return cut(to_utf16(a.value()));
    return {};
}

// Reads a whole file through the file stand-in; nullopt when it cannot be opened or read.
std::optional<std::string> readFile(std::u16string_view path)
{
    std::u16string name(path);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    return bytes;
}

}  // namespace

bool loadSetupCfgBytes(std::string_view bytes)
{
    offerToUiControls();
    auto d = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result parsed = d->load_buffer(bytes.data(), bytes.size());
    if (!parsed) {
        document().reset();
        return false;
    }
    document() = std::move(d);
    return true;
}

bool loadSetupCfgFile(std::u16string_view windowsPath)
{
    auto bytes = readFile(windowsPath);
    if (!bytes) {
        document().reset();
        return false;
    }
    return loadSetupCfgBytes(*bytes);
}

void unloadSetupCfg() { document().reset(); }

void LoadSetupCFG()
{
    std::u16string program = programPath();
    std::u16string name = std::u16string(folderPart(program)) + u"\\SetupCFG.xml";
    if (!loadSetupCfgFile(name)) {
        OutputDebugStringW(u"XMLload fail");
        ExitProcess(1);
    }
}

bool CfgGetText(std::u16string_view path, std::u16string& text)
{
    if (!rootElement()) return false;
    pugi::xpath_node_set nodes = select(path);
    text = nodes.empty() ? std::u16string() : textOf(nodes.first());
    return true;
}

bool CfgGetTextByKey(std::u16string_view path, std::u16string_view key, std::u16string& text)
{
    if (!rootElement()) return false;
    std::string wanted = to_utf8(key);
    for (const pugi::xpath_node& node : select(path))
        for (pugi::xml_attribute a : node.node().attributes())
            if (wanted == a.value()) {
                text = textOf(node);
                return true;
            }
    return false;
}

bool CfgGetList(std::u16string_view path, std::u16string_view attributeName, std::vector<CfgRecord>& list)
{
    if (!rootElement()) return false;
    list.clear();
    std::string name = to_utf8(attributeName);
    pugi::xml_node first = document()->first_element_by_path(to_utf8(path).c_str(), '/');
    for (pugi::xml_node n = first; n; n = n.next_sibling())
        if (n.type() == pugi::node_element) list.push_back(record(attributeValue(n, name), textOf(pugi::xpath_node(n))));
    return !list.empty();
}

bool CfgGetFileList(std::u16string_view path, std::u16string_view attributeName, std::vector<CfgRecord>& list)
{
    if (!rootElement()) return false;
    list.clear();
    std::string name = to_utf8(attributeName);
    for (const pugi::xpath_node& node : select(path))
        list.push_back(record(attributeValue(node.node(), name), textOf(node)));
    return !list.empty();
}

bool CfgGetRecord(std::u16string_view path, std::u16string_view key, std::vector<CfgRecord>& list)
{
    if (!rootElement()) return false;
    list.clear();
    std::string wanted = to_utf8(key);
    for (const pugi::xpath_node& node : select(path))
        for (pugi::xml_attribute a : node.node().attributes())
            if (wanted == a.value()) list.push_back(record(key, textOf(node)));
    return !list.empty();
}

std::u16string cfgText(std::u16string_view path)
{
    std::u16string text;
    CfgGetText(path, text);
    return text;
}

std::u16string cfgTextByKey(std::u16string_view path, std::u16string_view key)
{
    std::u16string text;
    CfgGetTextByKey(path, key, text);
    return text;
}

std::vector<std::u16string> cfgListTexts(std::u16string_view path)
{
    std::vector<CfgRecord> list;
    CfgGetList(path, u"", list);
    std::vector<std::u16string> texts;
    for (const auto& r : list) texts.emplace_back(r.text);
    return texts;
}

std::u16string replaceSystembit(std::u16string_view text)
{
    static constexpr std::u16string_view marker = u"%Systembit%";
    std::u16string out;
    size_t from = 0;
    for (size_t at; (at = text.find(marker, from)) != std::u16string_view::npos; from = at + marker.size()) {
        out.append(text.substr(from, at - from));
        out += u"x64";
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace ps::setup
