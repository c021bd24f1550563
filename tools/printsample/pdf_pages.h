// The document's pages as a PDF file: the input a PostScript/PDF interpreter prints from.
#pragma once

#include <string>
#include <vector>

#include "documents.h"

namespace printsample {

// Draws each page on an A4 memory DC at `dpi` and writes the pages as an A4 PDF file (one picture a
// page). False with a message printed when the file cannot be written.
bool writePdf(const std::string& file, const std::vector<PageDrawer>& pages, int dpi);

}  // namespace printsample
