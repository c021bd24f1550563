// The current call stack, written to the debug output.
#pragma once

namespace ps::setup {

// Up to 100 frames, one line "N: symbol - 0xADDRESS\n" each, N counting down to 0 at the outermost
// frame; the symbol's own address, or the return address where no symbol is known.
void LogStackTrace();

}  // namespace ps::setup
