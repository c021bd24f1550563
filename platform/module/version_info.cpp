// GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW over the version resource of a
// module found by the loader rule.
#include "module/version.h"

#include <cstring>
#include <string_view>

#include "base/endian.h"
#include "base/errors.h"
#include "module/library.h"
#include "module/resources.h"
#include "module/version_block.h"

namespace {

// The file's version resource, loaded as data for as long as the object lives.
class VersionResourceOf {
public:
    explicit VersionResourceOf(LPCWSTR file)
    {
        if (!file) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return;
        }
        module_ = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module_) return;
        HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
        if (!found) return;
        bytes_ = std::string_view(static_cast<const char*>(LockResource(LoadResource(module_, found))), SizeofResource(module_, found));
        // The root node's length bounds every later walk of the copied block, so it must fit here.
        if (bytes_.size() < sizeof(ps::module::VersionNodeHeader) || ps::le16(bytes_.data()) > bytes_.size() ||
            ps::le16(bytes_.data()) < sizeof(ps::module::VersionNodeHeader)) {
            bytes_ = {};
            SetLastError(ERROR_INVALID_DATA);
            return;
        }
        ok_ = true;
    }
    ~VersionResourceOf()
    {
        if (!module_) return;
        DWORD error = GetLastError();  // a failure's error outlives the unload
        FreeLibrary(module_);
        SetLastError(error);
    }
    VersionResourceOf(const VersionResourceOf&) = delete;
    VersionResourceOf& operator=(const VersionResourceOf&) = delete;

    bool ok() const { return ok_; }
    std::string_view bytes() const { return bytes_; }

private:
    HMODULE module_ = nullptr;
    std::string_view bytes_;
    bool ok_ = false;
};

}  // namespace

extern "C" DWORD GetFileVersionInfoSizeW(LPCWSTR file, LPDWORD handle)
{
    if (handle) *handle = 0;
    VersionResourceOf resource(file);
    if (!resource.ok()) return 0;
    return static_cast<DWORD>(resource.bytes().size());
}

extern "C" BOOL GetFileVersionInfoW(LPCWSTR file, DWORD, DWORD size, LPVOID data)
{
    if (!data) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    VersionResourceOf resource(file);
    if (!resource.ok()) return FALSE;
    // A cut copy would leave a root whose length runs past the caller's buffer.
    if (size < resource.bytes().size()) return ps::fail(FALSE, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(data, resource.bytes().data(), resource.bytes().size());
    return TRUE;
}

extern "C" BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, PUINT length)
{
    if (!block || !subBlock || !value || !length) return ps::fail(FALSE, ERROR_INVALID_PARAMETER);
    // The block is what GetFileVersionInfoW copied: its root length is its size.
    const char* bytes = static_cast<const char*>(block);
    std::string_view whole(bytes, ps::le16(bytes));
    std::u16string_view path(subBlock);
    bool malformed = false;
    auto found = ps::module::findVersionValue(whole, path, &malformed);
    if (!found) return ps::fail(FALSE, malformed ? ERROR_INVALID_DATA : ERROR_RESOURCE_TYPE_NOT_FOUND);
    *value = const_cast<char*>(bytes + found->offset);
    *length = found->valueLength;
    return TRUE;
}
