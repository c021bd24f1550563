// The environment variables that carry a started program's Windows start-up state across posix_spawn.
#pragma once

namespace ps::process {

// The exact Windows command line (UTF-8); the child checks it against its argument vector.
inline constexpr const char* kCommandLineVariable = "PRINTSUITE_COMMAND_LINE";
// STARTUPINFOW.wShowWindow, present only when the starter set STARTF_USESHOWWINDOW.
inline constexpr const char* kShowWindowVariable = "PRINTSUITE_SHOW_WINDOW";

}  // namespace ps::process
