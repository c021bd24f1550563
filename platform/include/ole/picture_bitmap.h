// Between decoded pictures and the Windows calls their readers and painters use. Kept apart from the
// decoders' header, which the decoder sources include next to libraries that define TRUE and FALSE.
#pragma once

#include "gdi/gdi.h"
#include "ole/decoded_picture.h"
#include "ole/objbase.h"

namespace ps::ole {

// What the picture readers feed the decoders: the stream's bytes from where it stands to its end.
std::vector<uint8_t> readToEnd(IStream* stream);
// A 32-bit top-down DIB section of the pixels, for AlphaBlend to draw; `bits` (when given) receives its
// pixel words. Null when the section cannot be made.
HBITMAP pictureBitmap(const DecodedPicture& picture, uint32_t** bits = nullptr);

}  // namespace ps::ole
