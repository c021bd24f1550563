// The shell link object and the bytes of its file.
#include <atomic>
#include <string>

#include "base/endian.h"
#include "base/text.h"
#include "fs/files.h"
#include "fs/find.h"
#include "fs/paths.h"
#include "link_file.h"
#include "shell/shell_link.h"

namespace ps::shell {

namespace {

// Link flags.
constexpr uint32_t kHasLinkInfo = 0x2, kHasName = 0x4, kHasWorkingDir = 0x10, kHasArguments = 0x20,
                   kHasIconLocation = 0x40, kIsUnicode = 0x80;
constexpr uint32_t kHeaderSize = 0x4C;
constexpr uint32_t kLinkInfoHeaderSize = 0x24;  // with the UTF-16 local base path offsets
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr uint32_t kDriveFixed = 3;

struct Writer {
    std::vector<uint8_t> bytes;
    void u16(uint16_t v) { bytes.push_back(v & 0xFF), bytes.push_back(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void u64(uint64_t v) { u32(static_cast<uint32_t>(v)), u32(static_cast<uint32_t>(v >> 32)); }
    void guid(const GUID& g)
    {
        u32(g.Data1), u16(g.Data2), u16(g.Data3);
        bytes.insert(bytes.end(), g.Data4, g.Data4 + 8);
    }
    void ansiz(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()), bytes.push_back(0); }
    void widez(const std::u16string& s)
    {
        for (char16_t c : s) u16(c);
        u16(0);
    }
    // A counted string of the string data: count of UTF-16 units (at most 65,535), no terminator.
    void counted(const std::u16string& s)
    {
        size_t n = std::min<size_t>(s.size(), 0xFFFF);
        u16(static_cast<uint16_t>(n));
        for (size_t i = 0; i < n; ++i) u16(s[i]);
    }
    void patch32(size_t at, uint32_t v) { put_le32(bytes.data() + at, v); }
};

// The local path in 8-bit form: ASCII as it is, any other character as "?" (readers take the UTF-16 form).
std::string ansiPath(const std::u16string& path)
{
    std::string out;
    for (char16_t c : path) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

std::vector<uint8_t> encodeLink(const LinkData& link)
{
    uint32_t flags = kHasLinkInfo | kIsUnicode;
    if (!link.description.empty()) flags |= kHasName;
    if (!link.workingDirectory.empty()) flags |= kHasWorkingDir;
    if (!link.arguments.empty()) flags |= kHasArguments;
    if (!link.iconLocation.empty()) flags |= kHasIconLocation;

    Writer w;
    w.u32(kHeaderSize);
    w.guid(CLSID_ShellLink);
    w.u32(flags);
    w.u32(link.targetAttributes);
    w.u64(0), w.u64(0), w.u64(0);  // creation, access and write times: unknown
    w.u32(link.targetSize);
    w.u32(static_cast<uint32_t>(link.iconIndex));
    w.u32(static_cast<uint32_t>(link.showCommand));
    w.u16(0);                      // hot key
    w.u16(0), w.u32(0), w.u32(0);  // reserved

    // Link info: header, volume id, local base path, common path suffix, then their UTF-16 forms.
    size_t info = w.bytes.size();
    w.u32(0);  // size, patched below
    w.u32(kLinkInfoHeaderSize);
    w.u32(kVolumeIdAndLocalBasePath);
    size_t offsets = w.bytes.size();
    for (int i = 0; i < 6; ++i) w.u32(0);  // volume id, local base path, network, suffix, unicode path, unicode suffix
    auto here = [&] { return static_cast<uint32_t>(w.bytes.size() - info); };
    w.patch32(offsets, here());
    w.u32(0x11);  // volume id size: 16 bytes of fields and an empty label
    w.u32(kDriveFixed);
    w.u32(0);     // serial number
    w.u32(0x10);  // label offset (ANSI)
    w.bytes.push_back(0);
    w.patch32(offsets + 4, here());
    w.ansiz(ansiPath(link.target));
    w.patch32(offsets + 12, here());
    w.ansiz("");
    w.patch32(offsets + 16, here());
    w.widez(link.target);
    w.patch32(offsets + 20, here());
    w.widez(u"");
    w.patch32(info, here());

    if (flags & kHasName) w.counted(link.description);
    if (flags & kHasWorkingDir) w.counted(link.workingDirectory);
    if (flags & kHasArguments) w.counted(link.arguments);
    if (flags & kHasIconLocation) w.counted(link.iconLocation);
    w.u32(0);  // terminal block
    return std::move(w.bytes);
}

namespace {

// One object serves both interfaces; the IPersistFile face is a member that forwards its IUnknown.
class ShellLink final : public ps::com::Object<IShellLinkW, IID_IShellLinkW> {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IShellLinkW) *object = static_cast<IShellLinkW*>(this);
        else if (iid == IID_IPersistFile) *object = &persist_;
        else return *object = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    HRESULT SetPath(LPCWSTR file) override { return set(link_.target, file); }
    HRESULT SetArguments(LPCWSTR arguments) override { return set(link_.arguments, arguments); }
    HRESULT SetDescription(LPCWSTR description) override { return set(link_.description, description); }
    HRESULT SetWorkingDirectory(LPCWSTR folder) override { return set(link_.workingDirectory, folder); }
    HRESULT SetShowCmd(int showCommand) override
    {
        link_.showCommand = showCommand;
        return S_OK;
    }
    HRESULT SetIconLocation(LPCWSTR iconPath, int iconIndex) override
    {
        link_.iconIndex = iconIndex;
        return set(link_.iconLocation, iconPath);
    }

    HRESULT save(LPCOLESTR fileName)
    {
        if (!fileName) return E_INVALIDARG;
        LinkData link = link_;
        // The target as an absolute path, with what the file system knows of it.
        if (auto full = ps::fs::fullWindowsPath(link.target)) link.target = *full;
        WIN32_FIND_DATAW data{};
        if (HANDLE find = FindFirstFileW(link.target.c_str(), &data); find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            link.targetAttributes = data.dwFileAttributes;
            link.targetSize = data.nFileSizeLow;
        }
        std::vector<uint8_t> bytes = encodeLink(link);
        HANDLE file = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
        DWORD written = 0;
        BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        DWORD error = GetLastError();
        CloseHandle(file);
        return ok && written == bytes.size() ? S_OK : HRESULT_FROM_WIN32(error ? error : ERROR_WRITE_FAULT);
    }

private:
    ~ShellLink() = default;

    static HRESULT set(std::u16string& field, LPCWSTR text)
    {
        if (!text) return E_INVALIDARG;
        field = ps::wview(text);
        return S_OK;
    }

    struct Persist final : IPersistFile {
        explicit Persist(ShellLink& owner) : owner(owner) {}
        HRESULT QueryInterface(REFIID iid, void** object) override { return owner.QueryInterface(iid, object); }
        ULONG AddRef() override { return owner.AddRef(); }
        ULONG Release() override { return owner.Release(); }
        HRESULT Save(LPCOLESTR fileName, BOOL) override { return owner.save(fileName); }
        ShellLink& owner;
    };

    LinkData link_;
    Persist persist_{*this};
};

}  // namespace

HRESULT createShellLink(REFIID iid, void** object)
{
    auto* link = new ShellLink;
    HRESULT hr = link->QueryInterface(iid, object);
    link->Release();  // the caller's reference (if any) keeps it
    return hr;
}

}  // namespace ps::shell
