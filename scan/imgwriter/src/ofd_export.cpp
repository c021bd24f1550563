// OFD_Finish: the OFD document of the pages PDF_AddPage collected.
#include "imgwriter/imgwriter.h"
#include "imgwriter/ofd_writer.h"
#include "page_sizes.h"

using namespace imgwriter;

extern "C" int OFD_Finish(const ImgWriterPathList& pages, int /*width*/, int /*height*/, int dpi,
                          int /*bitsPerPixel*/, const WCHAR* outPath)
{
    if (pages.empty()) return 0;
    COfdWriter writer;
    const PageSizes& sizes = pageSizes();
    return writer.SaveAsOfd(pages, sizes.widths, sizes.heights, dpi, outPath) ? 1 : 0;
}
