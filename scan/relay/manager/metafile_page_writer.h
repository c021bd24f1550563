// The page saver's metafile path: a page stream (a whole BMP file) drawn into an EMF, or into a WMF made
// from one.
#pragma once

#include "base/types.h"
#include "gdiplus/gdiplus.h"
#include "ole/objbase.h"

namespace scanrelay {

// The page's result for a GDI+ status: 0 for Ok, -41 invalid parameter, -40 out of memory, else -1.
int MetafileStatus(Gdiplus::Status status);

// Records the page at its own size (identity colour matrix, EMF+ dual) into `fileName` (EMF), or for a
// WMF into a temporary "ScanToUtil<n>.emf" converted with EmfToWmfBits and then deleted. 0 written; -41
// for a page of another pixel format than 1, 8 or 24 bits; otherwise MetafileStatus of the failing step.
int WriteMetafilePage(IStream* stream, LPCWSTR fileName, bool wmf);

}  // namespace scanrelay
