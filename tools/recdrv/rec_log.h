// The recording package's log: one line per call, enumerations indented below it, in one file that
// the driver and its user-interface module both append to.
#pragma once

#include <string>

namespace rec {

// Appends lines (each ending in "\n") to the log: RECDRV_LOG, else C:\RECdrv.log in the root.
void append(const std::string& lines);

// The hook and case named by RECDRV_REFUSE ("DrvFillPath:complex,DrvStrokePath", "*" for all):
// true when the entry point is to answer FALSE (or hand the work to the engine) for this case.
bool refused(const char* entryPoint, const char* situation = nullptr);

}  // namespace rec
