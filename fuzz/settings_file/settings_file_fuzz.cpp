// Reads arbitrary bytes as a settings file: the tree must not depend on the block size, and writing
// it out and reading that back must give the same file.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "driverui/cfg_file.h"

using namespace driverui;

namespace {

std::unique_ptr<CfgObject> read(std::span<const uint8_t> bytes, size_t block)
{
    CfgReader reader;
    for (size_t i = 0; i < bytes.size(); i += block) reader.feed(bytes.subspan(i, std::min(block, bytes.size() - i)));
    return reader.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Real files hold a few favourites of 6 KB; 64 KB covers many lists without slowing the search.
    if (size > 64 * 1024) return 0;
    std::span<const uint8_t> bytes(data, size);
    auto whole = read(bytes, 1024);
    auto byByte = read(bytes, 1);
    if (!whole != !byByte) std::abort();
    if (!whole) return 0;
    std::vector<BYTE> file = ComposeCfgFile(*whole);
    if (ComposeCfgFile(*byByte) != file) std::abort();
    auto again = read(file, 1024);
    if (!again || ComposeCfgFile(*again) != file) std::abort();
    return 0;
}
