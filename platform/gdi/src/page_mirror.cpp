// The page mirror: every drawing call of a printer DC replayed through the memory-DC surface.
#include "page_mirror.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "gdi/printer_seam.h"

namespace ps::gdi {

bool writePngOf(Bitmap& bitmap, const std::filesystem::path& hostPath);

PageMirror::PageMirror(SIZE pageSize, int dpiX, int dpiY, std::filesystem::path folder)
    : page_(std::make_shared<Bitmap>(pageSize.cx, pageSize.cy, 32, true)),
      shadow_(std::make_shared<Dc>(true, pageSize, dpiX, dpiY)),
      folder_(std::move(folder))
{
    raster_ = makeRasterSurface(*shadow_);
    startPage();
}

void PageMirror::draw(const Dc& printerDc, const std::function<void(Surface&, Dc&)>& call)
{
    // The shadow takes the printer DC's whole state (pens, brushes, font, clip, mapping) but draws
    // into the mirror page.
    shadow_->state = printerDc.state;
    shadow_->state.bitmap = page_;
    shadow_->size = printerDc.size;
    call(*raster_, *shadow_);
}

void PageMirror::startPage()
{
    PixelLocks hold{page_.get()};
    page_->flush();
    std::memset(page_->bits(), 0xFF, page_->byteCount());
    page_->markDirty();
}

bool PageMirror::endPage()
{
    ++pageNumber_;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    return writePngOf(*page_, folder_ / ("page-" + std::to_string(pageNumber_) + ".png"));
}

std::unique_ptr<PageMirror> makePageMirror(SIZE pageSize, int dpiX, int dpiY)
{
    std::filesystem::path folder = engineSettings().pageMirrorFolder;
    if (folder.empty()) {
        const char* env = std::getenv("PRINTSUITE_PAGE_MIRROR");
        if (!env || !*env)
            return nullptr;
        folder = env;
    }
    if (pageSize.cx <= 0 || pageSize.cy <= 0)
        return nullptr;
    return std::make_unique<PageMirror>(pageSize, dpiX, dpiY, folder);
}

}  // namespace ps::gdi
