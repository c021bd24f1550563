// The writers of the printer stream: PJL job header, PL job, page and band records, page end,
// the stored "GDIP"/"GDIB" headers (written big-endian), checksums and the paper-code table.
#pragma once

#include <cstdint>
#include <string>

#include "base/records.h"

struct SorterDC;

namespace render {

// The PJL header text for the job record, a computer name (UTF-16) and a local time. The document
// name and the computer name are outside text: quotes, line ends and other control bytes become '_'.
std::string BuildPjlHeader(const uint8_t* jobInfo, std::u16string_view computerName, const SYSTEMTIME& now);

int SendJobHeader(SorterDC& dc, const uint8_t* firstPageInfo);
int SendOnePage(SorterDC& dc);
void SendPageCmd(SorterDC& dc);
int sendPLPageHeader(SorterDC& dc);
void SendBandHeader(SorterDC& dc, uint32_t cyan, uint32_t magenta, uint32_t yellow, uint32_t black);
void initPLBandHeader(const SorterDC& dc, uint8_t* record);
int sendPLBandHeader(SorterDC& dc, uint32_t plane, uint32_t bytes);
int SendBlankBand(SorterDC& dc);
int sendPLPageEnd(SorterDC& dc);

// Stores and returns the checksum of [record, position); 0 and nothing stored without either.
uint8_t CalcPLChecksum(uint8_t* record, uint8_t* position);
// Printer paper code to Windows paper number; 0 when not in the table.
uint16_t MapPaperCode(uint16_t printerCode);

// Bits-mode factor of the page (2 for bits mode 1, 4 for bits mode 4, else 1).
uint32_t BitsModeFactor(const SorterDC& dc);

}  // namespace render
