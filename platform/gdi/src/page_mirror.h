// The page mirror: a printer DC's drawing copied onto a page-sized memory bitmap, written as a PNG at
// each page end, so a person (or a test with outside image tools) sees what the application drew.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "dc.h"

namespace ps::gdi {

class PageMirror {
public:
    // Pages go to `folder`/page-<n>.png, n counting from 1 per DC.
    PageMirror(SIZE pageSize, int dpiX, int dpiY, std::filesystem::path folder);

    // Runs one drawing call on the mirror with the printer DC's current state.
    void draw(const Dc& printerDc, const std::function<void(Surface&, Dc&)>& call);

    // Clears the page to white (at page start).
    void startPage();
    // Writes the page as page-<n>.png; false with the last error when it cannot be written.
    bool endPage();

private:
    std::shared_ptr<Bitmap> page_;
    std::shared_ptr<Dc> shadow_;
    std::unique_ptr<Surface> raster_;
    std::filesystem::path folder_;
    int pageNumber_ = 0;
};

// The mirror for a new printer DC, or null when the setting is off.
std::unique_ptr<PageMirror> makePageMirror(SIZE pageSize, int dpiX, int dpiY);

}  // namespace ps::gdi
