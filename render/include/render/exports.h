// The renderer's exported job interface, as the graphics driver and the tools bind it by name.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "render/meta_records.h"

extern "C" {
// Opens a job on the driver's band-block table; the handle is opaque (null when out of memory).
HANDLE Sorter_OpenJob(meta::BANDBlockData* table, const char* modelPrefix, int unused);
// Takes the job record ("GDIC"), a page (whole or in pieces) or the job end ("GDIJ"):
// 1 accepted, 0 refused for now (drain, free and offer again) or failed.
int Sorter_ReceiveMetaData(HANDLE job, const void* message, uint32_t length);
// Frees the band blocks the driver has written (bit 31), in ring order.
void Sorter_FreeMemBlock(HANDLE job);
void Sorter_CloseJob(HANDLE job);
// Paints one page (page information followed by its blocks), or the job end when pageInfo is null.
int Sorter_PaintAPage(HANDLE job, const uint8_t* pageInfo);
// Points the page information's block cursors at the blocks behind the page head. Returns 1.
int Sorter_PageInfoInit(const uint8_t* pageHead, uint8_t* pageInfo);
}

namespace render {
using OpenJobFn = HANDLE (*)(meta::BANDBlockData*, const char*, int);
using ReceiveMetaDataFn = int (*)(HANDLE, const void*, uint32_t);
using FreeMemBlockFn = void (*)(HANDLE);
using CloseJobFn = void (*)(HANDLE);
}  // namespace render
