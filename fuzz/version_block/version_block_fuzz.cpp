// Walks arbitrary bytes as a version resource: every value found lies inside the bytes, and
// VerQueryValueW on a block whose root fits (as GetFileVersionInfoW hands out) reads nothing past it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/endian.h"
#include "module/version.h"
#include "module/version_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A root node counts its length in a WORD: nothing past 64 KiB is ever walked.
    if (size > 0x10000) return 0;
    std::vector<char> bytes(data, data + size);  // exactly the input, so a read past it is caught
    std::string_view view(bytes.data(), bytes.size());
    static const char16_t* const paths[] = {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904b0\\ProductVersion",
                                            u"StringFileInfo\\040904B0\\FileDescription", u"\\\\a\\\\"};
    for (const char16_t* path : paths) {
        auto found = ps::module::findVersionValue(view, path);
        if (found && (found->offset > size || found->bytes > size - found->offset)) std::abort();
        if (size >= 6 && ps::le16(bytes.data()) <= size) {
            LPVOID value = nullptr;
            UINT length = 0;
            if (VerQueryValueW(bytes.data(), path, &value, &length)) {
                const char* at = static_cast<const char*>(value);
                if (at < bytes.data() || at > bytes.data() + size) std::abort();
            }
        }
    }
    return 0;
}
