// The one-page PDF writer: a page stream written object by object straight into a PDF 1.3 file, the page as a
// JPEG image (grey and colour) or as one-bit samples (black and white).
#pragma once

#include "base/types.h"
#include "ole/objbase.h"

namespace scanrelay {

// 0 written; -1 when the file can't be created or the page can't be read or written. The file is closed
// in every case (the caller removes a file that was not written).
int WritePdfPage(IStream* page, LPCWSTR fileName);

// The codec quality of a page's JPEG: 100 - dpi / 600 x 70, truncated.
int PdfJpegQuality(int dpi);

}  // namespace scanrelay
