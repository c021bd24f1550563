// What the pipeline's files share: the spooler writer, the drain over the device instance's table,
// the renderer calls, the page head and the pages kept in page files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/band_drain.h"
#include "pipeline.h"

namespace driver::pipe {

// Delivers bytes to the spooler: a write answered TRUE with fewer bytes is continued with the rest.
// Returns the count delivered; less than length when the spooler failed or made no progress.
uint32_t deliver(HANDLE hPrinter, const uint8_t* data, uint32_t length);

// The renderer's four entry points as bound into the device instance.
pipeline::RendererBinding binding(const PDEV& pdev);

// A drain over the device instance's table from iBandPos; finish() stores the position back and marks
// the job aborted when the spooler failed. Returns false then.
class Drain {
public:
    Drain(PDEV* pdev, HANDLE hPrinter, const char* blockLine = nullptr);
    pipeline::BandDrain& get() { return drain_; }
    bool finish();

private:
    PDEV* pdev_;
    pipeline::BandDrain drain_;
};

// The 272-byte page head of a sheet: the page information with each descriptor's sizes set to its
// block's total, the five totals in stream order, their sum and their offsets.
std::vector<uint8_t> makePageHead(std::span<uint8_t> pageInfo, const std::array<PageBlock, meta::kBlockCount>& blocks);

// The job message "GDIC": tag, size and the job settings with the duplex and document-style marks.
std::vector<uint8_t> makeJobMessage(const PDEV& pdev, std::span<const uint8_t> jobInfo);

// True when sheets go to the renderer whole (the poster layouts).
bool wholePageMode(const PDEV& pdev);

// Offers one sheet given as pieces (head first) to the renderer, whole or in pieces, with the bounded
// re-offering after refusals; drains and frees after it. False when refused for good or the spooler failed.
bool offerSheet(PDEV* pdev, HANDLE hPrinter, std::span<const std::span<const uint8_t>> pieces, const char* drainLine);

// A page read back from its page file: exactly the bytes of one page message, checked for shape.
struct StoredPage {
    std::vector<uint8_t> bytes;

    uint8_t* pageInfo() { return bytes.data() + meta::kPageInfoOffsetInHead; }
    std::vector<std::span<const uint8_t>> pieces() const;  // head, then the five blocks
};

bool storePage(PDEV* pdev, const std::vector<uint8_t>& head, const std::array<PageBlock, meta::kBlockCount>& blocks);
// makePageInfoFromMetaFile: false (with the message box) when the file cannot be opened or is not a page.
bool makePageInfoFromMetaFile(const PDEV& pdev, int sheet, StoredPage& page);
void deletePageFile(const PDEV& pdev, int sheet);
void removeTempFolder(PDEV* pdev);

// The two pages of a booklet side as the renderer reads them: the side's colour depth from the second
// page, the blank mark only when both are blank.
void patchBookletSide(uint8_t* firstInfo, uint8_t* secondInfo);

// Sends one booklet side: page `first` then page `second`, both read from their page files.
bool sendBookletSide(PDEV* pdev, HANDLE hPrinter, int first, int second);

}  // namespace driver::pipe
