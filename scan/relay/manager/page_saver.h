// One page stream (a whole BMP file) saved to a file of a page saver type.
#pragma once

#include "base/types.h"
#include "gdiplus/gdiplus.h"
#include "ole/objbase.h"
#include "push_event.h"

namespace scanrelay {

// The MIME type of a saver type's image codec (types 0 to 6); empty otherwise.
std::u16string_view CodecMimeType(PageFileType type);

// The first listed encoder whose MIME type is exactly mime: true with its class id.
bool FindEncoder(std::u16string_view mime, CLSID& clsid);

// 0 written, -1 not written (the file named is then removed, so no short or empty page stays behind).
int SaveScanPage(IStream* stream, LPCWSTR fileName, PageFileType type, int colourMode, PageFileType jobSaveType);

}  // namespace scanrelay
