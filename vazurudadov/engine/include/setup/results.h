// The small results every setup routine returns; callers mostly ignore them.
#pragma once

namespace ps::setup {

inline constexpr int kDone = 0;
inline constexpr int kMissingArgument = 1;  // a required argument was null or empty
inline constexpr int kNothingToWorkOn = 2;  // the folder, key or list to work on does not exist
inline constexpr int kSystemCallFailed = 3; // a registry key or value, or another system call, failed

}  // namespace ps::setup
