// Unique temporary files of the document writers in the system's temporary folder.
#pragma once

#include <optional>
#include <string>

namespace imgwriter {

// Creates an empty, uniquely named file in the temporary folder with a three-letter prefix and returns its
// path; none (logged as "GetTempPath Fail!" or "GetTempFileName Fail!") on failure.
std::optional<std::u16string> makeTempFile(const char16_t* prefix);

// The system's temporary folder with its trailing backslash, or none.
std::optional<std::u16string> tempFolder();

}  // namespace imgwriter
