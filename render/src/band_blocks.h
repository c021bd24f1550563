// The renderer's side of the band-block ring: which slot a block takes, allocation, filling,
// completion, the room check before a page, release of written slots and software collation.
#pragma once

#include <cstdint>

#include "base/types.h"

struct SorterDC;

namespace render {

// Block kinds of dwHeaderChk (and of a slot's flag).
inline constexpr uint32_t kKindJobHeader = 1;
inline constexpr uint32_t kKindPageHeader = 2;
inline constexpr uint32_t kKindBand = 10;
inline constexpr uint32_t kKindLastBand = 11;

// FillOutData patterns (only shown in debug text).
enum Pattern : int { kPatternCyan = 1, kPatternMagenta = 2, kPatternYellow = 3, kPatternBlack = 4, kPatternHeader = 5 };

// The slot the current block goes to (by kind, band and page start).
uint32_t CurrentSlot(const SorterDC& dc);

int AllocateShareMEM(SorterDC& dc);
int FillOutData(SorterDC& dc, int pattern, const uint8_t* bytes, uint32_t length);
int FillShareMemBlock(SorterDC& dc);
int CheckPageBlocksFree(SorterDC& dc);
void FreeMemBlocks(SorterDC& dc);
void CollateCopySave(SorterDC& dc);
int CollateCopySend(SorterDC& dc);

// Ends software collation for the rest of the job (the collate file cannot be had): the job's
// copies go into the current page's record 18 so the printer makes them.
void DropSoftwareCollation(SorterDC& dc);

// Deletes a collate file left from an earlier job start (its name is still set).
void DeleteCollateRemnant(SorterDC& dc);

// Frees the renderer's block of a slot, if it holds one.
void ReleaseSlotBlock(SorterDC& dc, uint32_t slot);

// Global memory: fixed and zero-filled, else movable and zero-filled, locked. Null when both fail.
uint8_t* AllocGlobal(uint32_t size, HGLOBAL* handle);
void FreeGlobal(HGLOBAL handle);

}  // namespace render
