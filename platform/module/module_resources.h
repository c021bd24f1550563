// What the resource calls need of the loader: each module's pack.
#pragma once

#include <vector>

#include "module/resource_pack.h"

namespace ps::module {

// The data symbols through which a program or code module reaches its own embedded pack.
inline constexpr const char* kEmbeddedPackSymbol = "ps_resource_pack";
inline constexpr const char* kEmbeddedPackSizeSymbol = "ps_resource_pack_size";

// The resources of a module (null: the program), or null when it has none. The entries live as long
// as the module stays loaded.
const std::vector<PackEntry>* packOf(HMODULE module);
bool isModuleHandle(HMODULE module);

}  // namespace ps::module
