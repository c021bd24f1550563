// The job side of the renderer: the job record's intake and the driver directory.
#pragma once

#include <cstdint>
#include <string>

struct SorterDC;

namespace render {

// Takes the job record (GDIMETAJOBINFO): 1 accepted, 0 refused.
int Sorter_JobHeader(SorterDC& dc, const uint8_t* jobInfo, uint32_t length);

// The printer-driver directory with "\3" appended (Windows form, UTF-8).
std::string DriverDirectory();

}  // namespace render
