// The package configuration "SetupCFG.xml": one document per process, loaded once at start and read
// through five readers that take an element path (XPath, or a plain "/"-separated path for CfgGetList).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace ps::setup {

// One record of the list readers: an attribute value and an element text, both zero-terminated.
struct CfgRecord {
    WCHAR attribute[1024];
    WCHAR text[1024];
};
static_assert(sizeof(CfgRecord) == 4096);
static_assert(offsetof(CfgRecord, text) == 2048);

// Texts longer than this are cut: callers of the text readers hold 1,024-character buffers.
inline constexpr size_t kCfgTextMax = 1023;

// Loads "SetupCFG.xml" from the running program's folder into the process-wide document. A missing or
// malformed file writes "XMLload fail" to the debug output and ends the process with exit code 1.
void LoadSetupCFG();

// The loading without the exit: false when the file is missing or does not parse (the document held
// before is dropped either way). loadSetupCfgBytes parses bytes held in memory.
bool loadSetupCfgFile(std::u16string_view windowsPath);
bool loadSetupCfgBytes(std::string_view bytes);
void unloadSetupCfg();

// Text of the first element the path selects; no match gives the empty text and true.
bool CfgGetText(std::u16string_view path, std::u16string& text);
// Text of the first selected element holding an attribute (of any name) whose value equals key;
// false, output untouched, when none does.
bool CfgGetTextByKey(std::u16string_view path, std::u16string_view key, std::u16string& text);
// The element at the path and all its following sibling elements: {attribute value, text}.
bool CfgGetList(std::u16string_view path, std::u16string_view attributeName, std::vector<CfgRecord>& list);
// Every element the path selects: {attribute value, text}.
bool CfgGetFileList(std::u16string_view path, std::u16string_view attributeName, std::vector<CfgRecord>& list);
// {key, text} for every selected element and every attribute of it whose value equals key.
bool CfgGetRecord(std::u16string_view path, std::u16string_view key, std::vector<CfgRecord>& list);

// Readers' conveniences: a text read with CfgGetText (empty when missing), the texts of a list.
std::u16string cfgText(std::u16string_view path);
std::u16string cfgTextByKey(std::u16string_view path, std::u16string_view key);
std::vector<std::u16string> cfgListTexts(std::u16string_view path);

// Every "%Systembit%" replaced by this build's bitness ("x64").
std::u16string replaceSystembit(std::u16string_view text);

// The package folder followed by the DLL_SETUP text of the key, "%Systembit%" replaced.
std::u16string GetSetupDllPath(std::u16string_view key);
// Copies the package's Setup\SetupCFG.xml into the uninstaller's folder below the system folder.
void CopySetupCFGToSystemDir();
int IsPrinterType1700();
int GetWPAMode();
int IsSupport5G();

}  // namespace ps::setup
