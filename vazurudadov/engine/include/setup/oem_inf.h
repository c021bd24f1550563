// The clean-up of Windows' numbered copies of the package's INF files.
#pragma once

#include <string_view>

namespace ps::setup {

// Removes every "oem*.inf" of the INF folder whose value of key in one of the sections "Tavrin",
// "Tavrin.NTx86", "Ostiv", "Ostiv.NTx86" equals expected exactly. 3 when the folder holds no such
// file, else 0.
int RemoveOemInfs(std::u16string_view key, std::u16string_view expected);

}  // namespace ps::setup
