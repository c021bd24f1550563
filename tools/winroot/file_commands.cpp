// winroot's file-area sub-commands: init, path, reg, ini, and the file-area steps of the demo.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/case_map.h"
#include "base/errors.h"
#include "base/text.h"
#include "commands.h"
#include "fs/files.h"
#include "fs/find.h"
#include "fs/folders.h"
#include "fs/mapping.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "profile/profile.h"
#include "registry/hive.h"
#include "registry/machine_defaults.h"
#include "registry/registry.h"

namespace winroot {

namespace {

// The names of the errors the file area reports, for messages a person reads.
const char* errorName(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return "ERROR_FILE_NOT_FOUND";
    case ERROR_PATH_NOT_FOUND: return "ERROR_PATH_NOT_FOUND";
    case ERROR_ACCESS_DENIED: return "ERROR_ACCESS_DENIED";
    case ERROR_INVALID_HANDLE: return "ERROR_INVALID_HANDLE";
    case ERROR_INVALID_DATA: return "ERROR_INVALID_DATA";
    case ERROR_INVALID_PARAMETER: return "ERROR_INVALID_PARAMETER";
    case ERROR_INVALID_NAME: return "ERROR_INVALID_NAME";
    case ERROR_BAD_PATHNAME: return "ERROR_BAD_PATHNAME";
    case ERROR_ALREADY_EXISTS: return "ERROR_ALREADY_EXISTS";
    case ERROR_MORE_DATA: return "ERROR_MORE_DATA";
    case ERROR_NO_MORE_ITEMS: return "ERROR_NO_MORE_ITEMS";
    case ERROR_KEY_DELETED: return "ERROR_KEY_DELETED";
    // Null tells reportError to print the number instead.
    default: return nullptr;
    }
}

// Prints the error's name (or number) and gives the failure exit code.
int reportError(DWORD code)
{
    // The name goes to stdout, where the result would have been, so a script can compare it.
    if (const char* name = errorName(code)) std::printf("%s\n", name);
    else std::printf("error %u\n", static_cast<unsigned>(code));
    return 1;
}

// Exit code 2 stands for a wrong command line, as against the 1 from reportError.
int usage(const char* text)
{
    std::fprintf(stderr, "usage: winroot %s\n", text);
    return 2;
}

std::u16string wide(const std::string& s) { return ps::to_utf16(s); }

// ---- init, path ------------------------------------------------------------------------------------

int runInit(const Args&)
{
    // Everything below writes into the root, so a failure here ends the command before anything
    // else is attempted.
    if (!ps::fs::initRoot()) return reportError(GetLastError());
    ps::registry::writeMachineDefaults();
    // The system's own programs that the suite starts by name: the command interpreter, which the shell
    // starts for batch scripts, and rundll32.
    if (auto system32 = ps::fs::toHostPath(u"C:\\Windows\\System32")) {
        std::error_code ec;
        std::filesystem::create_directories(*system32, ec);
        for (auto [from, name] : {std::pair{WINROOT_CMD_EXE, "cmd.exe"}, std::pair{RUNDLL32_PATH, "rundll32.exe"}}) {
            // A failure to create the directory is still held in ec at this point; the copy is
            // then skipped and the error is reported under the first program's name. Overwriting
            // lets init be run again on an existing root and refresh both programs.
            if (!ec) std::filesystem::copy_file(from, *system32 / name, std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                std::fprintf(stderr, "winroot: init: %s: %s\n", name, ec.message().c_str());
                return 1;
            }
        }
    }
    std::printf("%s\n", ps::fs::root().c_str());
    return 0;
}

int runPath(const Args& args)
{
    if (args.size() != 1) return usage("path WINPATH");
    DWORD error = 0;
    // On refusal the result is empty and error holds the reason, which is printed in place of a
    // path.
    auto host = ps::fs::toHostPath(wide(args[0]), &error);
    if (!host) return reportError(error);
    std::printf("%s\n", host->c_str());
    return 0;
}

// ---- reg -------------------------------------------------------------------------------------------

// Splits "HKCU\Software\X" into its root handle and the path below it.
bool splitKey(const std::string& text, HKEY& root, std::u16string& path)
{
    std::u16string all = wide(text);
    size_t sep = all.find(u'\\');
    // Without a backslash sep is npos, so the head is the whole text and the path is empty: "HKLM"
    // alone names the root key itself.
    std::u16string head = all.substr(0, sep);
    path = sep == std::u16string::npos ? u"" : all.substr(sep + 1);
    struct Root {
        const char16_t* shortName;
        const char16_t* longName;
        HKEY key;
    };
    for (const Root& r : {Root{u"HKLM", u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                          Root{u"HKCU", u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                          Root{u"HKCR", u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}}) {
        // Both the short and the long name are accepted in any case, so "hkcu" and
        // "HKEY_CURRENT_USER" select the same root.
        if (ps::equalNoCase(head, r.shortName) || ps::equalNoCase(head, r.longName)) {
            root = r.key;
            return true;
        }
    }
    std::fprintf(stderr, "winroot: unknown registry root in \"%s\" (HKLM, HKCU or HKCR)\n", text.c_str());
    return false;
}

// Opens (or creates) a key named "HKCU\...". Returns the status; prints nothing.
LSTATUS openKey(const std::string& text, bool create, HKEY& key)
{
    HKEY root;
    std::u16string path;
    // root has no value when the split fails, so the function must return before using it.
    if (!splitKey(text, root, path)) return ERROR_INVALID_PARAMETER;
    // RegCreateKeyW also opens a key that already exists, so a caller that wants to write need not
    // check first. Plain opening fails on an absent key and creates nothing.
    return create ? RegCreateKeyW(root, path.c_str(), &key) : RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key);
}

// The value line as the hive file writes it, name included.
std::string valueLine(std::u16string_view name, DWORD type, const std::vector<uint8_t>& data)
{
    // Puts the one value into an otherwise empty hive and runs the ordinary serializer over it.
    // The line printed by get and enum therefore follows any change in the hive format without
    // code of its own.
    ps::registry::Value v{std::u16string(name), type, data};
    ps::registry::Hive one;
    one.root.values.emplace(v.name, v);
    // The key name "x" only fills the header, which is cut off below.
    std::string text = ps::registry::serializeKey(one.root, u"x");
    size_t start = text.find("]\n") + 2;  // drop the key header
    // The last character, the serializer's line end, is dropped as well, since callers print their
    // own.
    return text.substr(start, text.size() - start - 1);
}

// A leading minus goes through the signed parser and is stored in two's complement: "-1" becomes
// sixteen hex digits f, of which REG_DWORD later keeps the low four bytes, ff ff ff ff. Base 0
// allows decimal, 0x hex and leading-0 octal.
bool parseNumber(const std::string& text, unsigned long long& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    // Cleared because the parsers set errno only on failure; an older error would otherwise reject
    // a good number.
    errno = 0;
    if (text[0] == '-') out = static_cast<unsigned long long>(std::strtoll(text.c_str(), &end, 0));
    else out = std::strtoull(text.c_str(), &end, 0);
    return errno == 0 && end && *end == 0;
}

// Builds the bytes of a value from its command-line form; false with a message on bad input.
bool valueBytes(const std::string& typeName, const Args& items, DWORD& type, std::vector<uint8_t>& data)
{
    // Appends each UTF-16 unit low byte first, the order in which registry strings are stored.
    auto utf16 = [&](const std::u16string& s) {
        for (char16_t c : s) {
            data.push_back(static_cast<uint8_t>(c & 0xFF));
            data.push_back(static_cast<uint8_t>(c >> 8));
        }
    };
    // Prints its own message before returning null, so the branches below can simply return false.
    auto single = [&]() -> const std::string* {
        if (items.size() != 1) {
            std::fprintf(stderr, "winroot: %s takes one value\n", typeName.c_str());
            return nullptr;
        }
        return &items[0];
    };
    if (typeName == "REG_SZ" || typeName == "REG_EXPAND_SZ") {
        const std::string* text = single();
        if (!text) return false;
        type = typeName == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        // The terminator is part of the stored data: "ab" becomes the six bytes 61 00 62 00 00 00.
        utf16(wide(*text) + u'\0');
        return true;
    }
    if (typeName == "REG_MULTI_SZ") {
        type = REG_MULTI_SZ;
        // Each string gets its own terminator, and one more after the loop closes the list: the
        // items a and b take five units, ten bytes. With no items only the closing terminator is
        // stored.
        for (const auto& item : items) utf16(wide(item) + u'\0');
        utf16(std::u16string(1, u'\0'));
        return true;
    }
    if (typeName == "REG_DWORD" || typeName == "REG_QWORD") {
        const std::string* text = single();
        unsigned long long n;
        if (!text || !parseNumber(*text, n)) {
            if (text) std::fprintf(stderr, "winroot: \"%s\" is not a number\n", text->c_str());
            return false;
        }
        type = typeName == "REG_DWORD" ? REG_DWORD : REG_QWORD;
        // Writes the low byte first, four or eight bytes by type: 5 as REG_DWORD is 05 00 00 00.
        for (int i = 0; i < (type == REG_DWORD ? 4 : 8); ++i) data.push_back(static_cast<uint8_t>(n >> (8 * i)));
        return true;
    }
    if (typeName == "REG_BINARY") {
        const std::string* text = single();
        if (!text) return false;
        type = REG_BINARY;
        std::string digits;
        // Commas and spaces are only separators and are removed before pairing, so "01,ff", "01
        // ff" and "01ff" give the same two bytes.
        for (char c : *text)
            if (c != ',' && c != ' ') digits.push_back(c);
        if (digits.size() % 2) {
            std::fprintf(stderr, "winroot: REG_BINARY takes hex byte pairs (\"01,ff\")\n");
            return false;
        }
        for (size_t i = 0; i < digits.size(); i += 2) {
            unsigned long long byte;
            // The prefix makes the parser read the pair as hex; any other character stops it early
            // and the pair is refused.
            if (!parseNumber("0x" + digits.substr(i, 2), byte)) {
                std::fprintf(stderr, "winroot: \"%s\" is not hex\n", digits.substr(i, 2).c_str());
                return false;
            }
            data.push_back(static_cast<uint8_t>(byte));
        }
        return true;
    }
    std::fprintf(stderr, "winroot: unknown type %s (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY)\n",
                 typeName.c_str());
    return false;
}

// Deletes a key and everything below it, children first.
LSTATUS deleteTree(HKEY parent, const std::u16string& name)
{
    HKEY key;
    if (LSTATUS e = RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key)) return e;
    // A registry key name has at most 255 characters, so this leaves room for the terminator.
    WCHAR child[256];
    // The loop below asks for index 0 each time, because deleting a child moves the next one into
    // its place. A child that cannot be deleted has to end the loop through e, or the same name
    // would come up forever.
    LSTATUS e = ERROR_SUCCESS;
    while (e == ERROR_SUCCESS && RegEnumKeyW(key, 0, child, 256) == ERROR_SUCCESS) e = deleteTree(key, child);
    RegCloseKey(key);
    // Reached with the key's own handle closed. When a child failed, its error is returned and
    // this key stays, since RegDeleteKeyW does not remove a key that still has subkeys.
    return e ? e : RegDeleteKeyW(parent, name.c_str());
}

// Asks for the size, reads the data, then looks up the stored spelling of the name. The word "get"
// is args[0], so the key is args[1].
int regGet(const Args& args)
{
    if (args.size() < 2 || args.size() > 3) return usage("reg get KEY [NAME]");
    HKEY key;
    if (LSTATUS e = openKey(args[1], false, key)) return reportError(static_cast<DWORD>(e));
    // The empty name stands for the key's default value.
    std::u16string name = args.size() == 3 ? wide(args[2]) : u"";
    DWORD type = 0, size = 0;
    // With no data buffer the call reports only type and size, which sets the length of the vector
    // for the second call.
    LSTATUS e = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<uint8_t> data(size);
    if (!e) e = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    // Shown under the name it is stored with, whatever the case it was asked for in.
    WCHAR stored[16384];
    for (DWORD i = 0; !e; ++i) {
        // Reset on each round, because the call replaces the capacity with the length of the name
        // it found. The buffer fits the longest value name, 16383 characters, and its terminator.
        DWORD storedSize = 16384;
        if (RegEnumValueW(key, i, stored, &storedSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (ps::equalNoCase(std::u16string_view(stored, storedSize), name)) {
            name.assign(stored, storedSize);
            break;
        }
    }
    RegCloseKey(key);
    if (e) return reportError(static_cast<DWORD>(e));
    // The second query may have reported fewer bytes than the first, and only those are printed.
    data.resize(size);
    std::printf("%s\n", valueLine(name, type, data).c_str());
    return 0;
}

int regSet(const Args& args)
{
    if (args.size() < 4) return usage("reg set KEY NAME TYPE VALUE...  (NAME \"\" is the default value)");
    DWORD type = 0;
    std::vector<uint8_t> data;
    // The value is parsed before the key is opened, so bad input does not leave a newly created
    // empty key behind. The items start at args[4]; REG_MULTI_SZ may have none.
    if (!valueBytes(args[3], Args(args.begin() + 4, args.end()), type, data)) return 2;
    HKEY key;
    if (LSTATUS e = openKey(args[1], true, key)) return reportError(static_cast<DWORD>(e));
    std::u16string name = wide(args[2]);
    LSTATUS e = RegSetValueExW(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return e ? reportError(static_cast<DWORD>(e)) : 0;
}

int regDel(const Args& args)
{
    if (args.size() < 2 || args.size() > 3) return usage("reg del KEY [NAME]   (without NAME the key and all below it)");
    // With a name only that value goes and the key stays; an empty name means the default value.
    if (args.size() == 3) {
        HKEY key;
        if (LSTATUS e = openKey(args[1], false, key)) return reportError(static_cast<DWORD>(e));
        LSTATUS e = RegDeleteValueW(key, wide(args[2]).c_str());
        RegCloseKey(key);
        return e ? reportError(static_cast<DWORD>(e)) : 0;
    }
    HKEY root;
    std::u16string path;
    // splitKey has already printed its message, so only the exit code is left to give.
    if (!splitKey(args[1], root, path)) return 2;
    LSTATUS e = deleteTree(root, path);
    return e ? reportError(static_cast<DWORD>(e)) : 0;
}

int regEnum(const Args& args)
{
    if (args.size() != 2) return usage("reg enum KEY");
    HKEY key;
    if (LSTATUS e = openKey(args[1], false, key)) return reportError(static_cast<DWORD>(e));
    WCHAR name[16384];
    // Subkeys are listed first, in brackets, then the values. Both loops use the one name buffer
    // and stop at the first index that does not succeed.
    for (DWORD i = 0; RegEnumKeyW(key, i, name, 16384) == ERROR_SUCCESS; ++i)
        std::printf("[%s]\n", ps::to_utf8(ps::wview(name)).c_str());
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = 16384, type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::vector<uint8_t> data(size);
        // The sizing call above overwrote nameSize with the length of the name; the second call
        // needs the full capacity again.
        nameSize = 16384;
        RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data.data(), &size);
        std::printf("%s\n", valueLine(std::u16string(name, nameSize), type, data).c_str());
    }
    RegCloseKey(key);
    return 0;
}

int regExport(const Args& args)
{
    if (args.size() > 2) return usage("reg export [KEY]");
    // Without a key both main roots are exported, one after the other.
    std::vector<std::string> keys = args.size() == 2 ? std::vector<std::string>{args[1]}
                                                     : std::vector<std::string>{"HKLM", "HKCU"};
    for (const auto& text : keys) {
        HKEY root;
        std::u16string path;
        if (!splitKey(text, root, path)) return 2;
        std::string out = ps::registry::exportKey(root, path.c_str());
        // Empty output counts as an error only for a key that the user named. In the default
        // export a root with nothing to show adds nothing.
        if (out.empty() && args.size() == 2) return reportError(ERROR_FILE_NOT_FOUND);
        std::fputs(out.c_str(), stdout);
    }
    return 0;
}

// Hands on the full list with the verb still in args[0], so the handlers count it: "reg get KEY"
// has size 2.
int runReg(const Args& args)
{
    const char* help = "reg get|set|del|enum|export ...";
    if (args.empty()) return usage(help);
    if (args[0] == "get") return regGet(args);
    if (args[0] == "set") return regSet(args);
    if (args[0] == "del") return regDel(args);
    if (args[0] == "enum") return regEnum(args);
    if (args[0] == "export") return regExport(args);
    return usage(help);
}

// ---- ini -------------------------------------------------------------------------------------------

// Calls a profile read with a growing buffer until the answer fits; returns the units filled.
template <class Read>
std::u16string readAll(Read read, bool list)
{
    std::u16string buffer(1024, u'\0');
    for (;;) {
        DWORD n = read(buffer.data(), static_cast<DWORD>(buffer.size()));
        // A cut-off answer fills the buffer up to its terminator, or two terminators for a list:
        // with 1024 units, 1023 come back for a string and 1022 for a list. Both sums reach 1024,
        // so the read is repeated with 4096. An answer that fits exactly looks the same and is
        // also read again.
        if (n + (list ? 2u : 1u) < buffer.size()) return buffer.substr(0, n);
        buffer.resize(buffer.size() * 4);
    }
}

void printList(const std::u16string& list)
{
    size_t start = 0;
    while (start < list.size()) {
        // Every entry, the last included, has to end in its own null, as the profile functions
        // deliver them. For "a\0b\0" start moves from 0 to 2 to 4 and the loop ends after two
        // lines.
        size_t end = list.find(u'\0', start);
        std::printf("%s\n", ps::to_utf8(list.substr(start, end - start)).c_str());
        start = end + 1;
    }
}

int runIni(const Args& args)
{
    const char* help = "ini get FILE SECTION [KEY] | ini set FILE SECTION [KEY [VALUE]] | ini section FILE SECTION";
    // Guarantees that the file and the section are present before they are converted below.
    if (args.size() < 3) return usage(help);
    std::u16string file = wide(args[1]), section = wide(args[2]);
    if (args[0] == "get" && args.size() == 4) {
        std::u16string key = wide(args[3]);
        // The default is an empty string, so an empty answer alone does not tell a missing key
        // from an empty value. The last error decides, and it must not be left over from an
        // earlier call.
        SetLastError(ERROR_SUCCESS);
        std::u16string value = readAll(
            [&](LPWSTR b, DWORD n) { return GetPrivateProfileStringW(section.c_str(), key.c_str(), u"", b, n, file.c_str()); }, false);
        if (GetLastError() != ERROR_SUCCESS) return reportError(GetLastError());
        std::printf("%s\n", ps::to_utf8(value).c_str());
        return 0;
    }
    if (args[0] == "get" && args.size() == 3) {
        // A null key asks for the names of all keys in the section, which come back as a list of
        // terminated strings.
        printList(readAll(
            [&](LPWSTR b, DWORD n) { return GetPrivateProfileStringW(section.c_str(), nullptr, u"", b, n, file.c_str()); }, true));
        return 0;
    }
    if (args[0] == "section" && args.size() == 3) {
        // Returns the section's whole KEY=VALUE entries, where "get" without a key returns names
        // only.
        printList(readAll([&](LPWSTR b, DWORD n) { return GetPrivateProfileSectionW(section.c_str(), b, n, file.c_str()); }, true));
        return 0;
    }
    if (args[0] == "set" && args.size() <= 5) {
        // Without VALUE the key goes; without KEY the whole section.
        std::u16string key = args.size() > 3 ? wide(args[3]) : u"", value = args.size() > 4 ? wide(args[4]) : u"";
        // The pointers depend on the number of arguments and not on the strings being empty. An
        // explicit empty VALUE is thus written as an empty value, while leaving it out passes null
        // and removes the key.
        BOOL ok = WritePrivateProfileStringW(section.c_str(), args.size() > 3 ? key.c_str() : nullptr,
                                             args.size() > 4 ? value.c_str() : nullptr, file.c_str());
        return ok ? 0 : reportError(GetLastError());
    }
    return usage(help);
}

// ---- demo ------------------------------------------------------------------------------------------

bool demoPaths()
{
    auto system = ps::fs::toHostPath(u"C:\\WINDOWS\\SYSTEM32");
    DWORD refusal = 0;
    // The climb out of the drive must fail with ERROR_ACCESS_DENIED in particular; a failure for
    // another reason does not pass the step.
    bool refused = !ps::fs::toHostPath(u"C:\\..\\..\\etc\\passwd", &refusal) && refusal == ERROR_ACCESS_DENIED;
    std::printf("paths: root %s; C:\\WINDOWS\\SYSTEM32 is %s; C:\\..\\..\\etc\\passwd is %s\n", ps::fs::root().c_str(),
                system ? system->c_str() : "(unmapped)", refused ? "refused" : "NOT refused");
    return system && refused;
}

// Writes through a mapping and reads back through the file, then finds the file by a pattern in
// the other case and deletes it.
bool demoFiles()
{
    WCHAR temp[MAX_PATH], name[MAX_PATH];
    if (!GetTempPathW(MAX_PATH, temp) || !GetTempFileNameW(temp, u"dmo", 0, name)) return false;
    // GetTempFileNameW with 0 has already created the file, so this opens it again, empty and
    // without sharing.
    HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // The size of two granularity units extends the empty file. A view has to start at a multiple
    // of that unit, so the one below begins at the second.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 2 * kAllocationGranularity, nullptr);
    auto* view = static_cast<char*>(mapping ? MapViewOfFile(mapping, FILE_MAP_WRITE, 0, kAllocationGranularity, 16) : nullptr);
    // A failed mapping or view is not reported here; the text is then missing from the file and
    // the comparison below fails.
    if (view) std::memcpy(view, "band 2", 6);
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
    char back[6] = {};
    DWORD n = 0;
    // Ordinary file reads start at the same offset, which shows that the write through the view
    // reached the file.
    SetFilePointer(file, static_cast<LONG>(kAllocationGranularity), nullptr, FILE_BEGIN);
    bool read = ReadFile(file, back, 6, &n, nullptr) && n == 6 && std::memcmp(back, "band 2", 6) == 0;
    CloseHandle(file);
    WIN32_FIND_DATAW found;
    // The file was named with "dmo" and is sought as "DMO", so the search has to ignore case.
    // Files left by other runs may match too, which is why the check asks for at least one.
    std::u16string pattern = std::u16string(ps::wview(temp)) + u"DMO*.TMP";
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    int count = 0;
    if (find != INVALID_HANDLE_VALUE) {
        do ++count;
        while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // Comes after the handle is closed, since the file was opened without sharing.
    bool deleted = DeleteFileW(name);
    std::printf("files: %s mapped at 64 KiB, read back %s; %d temporary file(s) found by DMO*.TMP; deleted %s\n",
                ps::to_utf8(ps::wview(name)).c_str(), read ? "intact" : "WRONG", count, deleted ? "yes" : "NO");
    return read && count >= 1 && deleted;
}

bool demoProfile()
{
    const char16_t* written = u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\XyzCfg.ini";
    const char16_t* upper = u"C:\\WINDOWS\\SYSTEM32\\SPOOL\\DRIVERS\\X64\\3\\XYZCFG.INI";
    // Reads through one spelling of the path and writes through the other. The counter comes back
    // one higher only if both lead to the same file.
    UINT before = GetPrivateProfileIntW(u"Debug", u"Runs", 0, upper);
    std::u16string next = ps::to_utf16(std::to_string(before + 1));
    bool ok = WritePrivateProfileStringW(u"Debug", u"Runs", next.c_str(), written);
    UINT after = GetPrivateProfileIntW(u"Debug", u"Runs", 0, upper);
    std::printf("ini: [Debug] Runs=%u in XyzCfg.ini, read back through the upper-cased path as %u\n", before + 1, after);
    return ok && after == before + 1;
}

bool demoRegistry()
{
    HKEY key;
    if (RegCreateKeyW(HKEY_CURRENT_USER, u"Software\\PrintSuite\\Demo", &key)) return false;
    // Stays 0 when the value does not exist yet, so the first run stores 1; the status of this
    // query is ignored for that reason.
    DWORD runs = 0, size = 4;
    RegQueryValueExW(key, u"Runs", nullptr, nullptr, reinterpret_cast<BYTE*>(&runs), &size);
    ++runs;
    bool ok = RegSetValueExW(key, u"Runs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&runs), 4) == ERROR_SUCCESS;
    DWORD again = 0;
    // The size is both input and output, so it is set again before the next query.
    size = 4;
    // Asks for "RUNS" where "Runs" was written: the step passes only if value names ignore case
    // and the number matches.
    ok = ok && RegQueryValueExW(key, u"RUNS", nullptr, nullptr, reinterpret_cast<BYTE*>(&again), &size) == ERROR_SUCCESS && again == runs;
    RegCloseKey(key);
    std::printf("registry: HKCU\\Software\\PrintSuite\\Demo Runs=%u (REG_DWORD), in %s\n", again,
                (ps::fs::systemDir("registry") / "HKEY_CURRENT_USER.hive").c_str());
    return ok;
}

}  // namespace

// Each map key is the word typed after winroot, and its entry pairs a help line with the handler,
// which receives the arguments after that word.
void addFileCommands(Commands& commands)
{
    commands["init"] = {"init                 create the root's Windows places and machine keys, print the root", runInit};
    commands["path"] = {"path WINPATH         print the host path of a Windows path (or the refusal)", runPath};
    commands["reg"] = {"reg get|set|del|enum|export KEY ...   e.g. reg set HKCU\\Software\\X Name REG_DWORD 5", runReg};
    commands["ini"] = {"ini get|set|section FILE SECTION [KEY [VALUE]]   with Windows paths", runIni};
}

// Appends behind whatever the list already holds. The steps share no data, and each returns false
// if its own check fails.
void addFileDemo(std::vector<std::function<bool()>>& steps)
{
    steps.push_back(demoPaths);
    steps.push_back(demoFiles);
    steps.push_back(demoProfile);
    steps.push_back(demoRegistry);
}

}  // namespace winroot
