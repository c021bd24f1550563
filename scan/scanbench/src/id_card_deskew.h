// Identity-card deskew: finds the card on a scanned page, straightens it, turns it upright by its
// orientation mark (or, without a match, by the tall marks along one edge) and writes the card image.
#pragma once

#include <cstddef>
#include <optional>

#include "base/types.h"
#include "image_description.h"

namespace scanbench {

struct CardBox {
    int width;
    int height;
};

// The card box of a resolution (the deskew's largest output); none above 600 dpi.
std::optional<CardBox> cardBox(int dpi);

// Deskews the card of `input` (described by `info`; `rowPixels` is the pixels each row really holds when
// the described width is larger, the rest reads as white) into `output` (`capacity` bytes, rows packed).
// 0 with the written size in info.outputImgWidth/outputImgHeight; -3 for a resolution without a template,
// -4/-5/-6 as copyPixels, -5 also when the card image does not fit the output.
int DeskewIDCard(const BYTE* input, BYTE* output, size_t capacity, IMGInFO& info, int rowPixels);

}  // namespace scanbench
