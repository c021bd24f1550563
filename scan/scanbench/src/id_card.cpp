// Identity-card sides: deskewed or stored as scanned, kept in two slots, merged onto one page and saved.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <memory>

#include "analysis_log.h"
#include "debug_line.h"
#include "fs/mapping.h"
#include "id_card_deskew.h"
#include "id_card_merge.h"
#include "image_save.h"

namespace scanbench {
namespace {

// Collects the two sides of an identity card and saves them as one page. AutoIDCardscanDeskew or
// CreateIDCardFile turns each scanned page into a card that StoreCard keeps; then IDCardMerge or
// IDCardMergewithoutDeskew computes the positions and calls MergeCards, which pastes the sides
// onto an empty page, clears the slots and passes the page to SaveMergedPage. The sides must be
// stored before the merge, since a merge with an empty first slot returns 0.
int pixelsOf(int dpi, double mm) { return static_cast<int>(std::lround(dpi * mm / 25.4)); }

// A view of a page's whole raster, unmapped when it goes.
class RasterView {
public:
    RasterView(const CMappedImage& page, DWORD size) : m_base(page.GetDataHandle(0, size, &m_data)) {}
    ~RasterView()
    {
        if (m_base) UnmapViewOfFile(m_base);
    }
    RasterView(const RasterView&) = delete;
    RasterView& operator=(const RasterView&) = delete;
    BYTE* data() const { return m_base ? static_cast<BYTE*>(m_data) : nullptr; }

private:
    // m_data has to stay above m_base: members are initialized in declaration order, and the
    // initializer of m_base fills m_data. Swapped, the null here would overwrite the address just
    // obtained.
    void* m_data = nullptr;
    void* m_base;
};

// Copies `side` into `page` (stride `pageStride`, `pageRows` rows) at (x, y), clipped to the page.
void placeSide(BYTE* page, int pageStride, int pageRows, int bitsPerPixel, const CMappedImage& side, int x, int y)
{
    // Rows are copied as raw bytes, so the side must have the page's bit depth. x and y must not
    // be negative, because clipping covers only the right and bottom edges.
    const ImgWriterImage& s = side.m_image;
    const int sideRowBytes = (s.m_iWidth * s.m_iBitsPerPixel + 7) / 8;
    RasterView view(side, static_cast<DWORD>(s.m_iLineBytes) * static_cast<DWORD>(s.m_iHeight));
    if (!view.data()) return;
    // At 1 bit per pixel the position falls back to a byte boundary: x = 13 gives byte 1, which is
    // pixel 8.
    const int xBytes = x * bitsPerPixel / 8;
    const int bytes = std::min(sideRowBytes, pageStride - xBytes);
    for (int row = 0; row < s.m_iHeight && y + row < pageRows; ++row)
        if (bytes > 0)
            std::memcpy(page + static_cast<size_t>(y + row) * pageStride + xBytes,
                        view.data() + static_cast<size_t>(row) * s.m_iLineBytes, static_cast<size_t>(bytes));
}

}  // namespace

MergeGeometry mergeGeometry(int layout, int dpi, int w1, int h1, int w2, int h2)
{
    MergeGeometry g;
    // The 210 mm width is rounded up to a multiple of 4 pixels: 200 dpi gives 1654, then 1656.
    g.width = (pixelsOf(dpi, 210) + 3) / 4 * 4;
    g.height = pixelsOf(dpi, layout == 3 ? 148 : 297);
    const int W = g.width, H = g.height;
    switch (layout) {
    // Layout 1 stacks the sides in the top half of the page, each centred in a quarter of its
    // height. At 300 dpi the page is 3508 high and a quarter 877, so a side 638 high starts at 119
    // and a second one like it at 996.
    case 1:
        g.x1 = (W - w1) / 2, g.y1 = (H / 4 - h1) / 2;
        g.x2 = (W - w2) / 2, g.y2 = H / 4 + (H / 4 - h2) / 2;
        break;
    // Layouts 2 and 3 put the sides next to each other, each centred in half the width; 2 uses the
    // top half of a 297 mm page, 3 the whole of a 148 mm one.
    case 2:
        g.x1 = (W / 2 - w1) / 2, g.y1 = (H / 2 - h1) / 2;
        g.x2 = W / 2 + (W / 2 - w2) / 2, g.y2 = (H / 2 - h2) / 2;
        break;
    case 3:
        g.x1 = (W / 2 - w1) / 2, g.y1 = (H - h1) / 2;
        g.x2 = W / 2 + (W / 2 - w2) / 2, g.y2 = (H - h2) / 2;
        break;
    // Any other layout gives each side its own half of the height: at 300 dpi a side 638 high
    // starts at 558, and a second one like it at 1754 + 558 = 2312.
    default:
        g.x1 = (W - w1) / 2, g.y1 = (H / 2 - h1) / 2;
        g.x2 = (W - w2) / 2, g.y2 = H / 2 + (H / 2 - h2) / 2;
        break;
    }
    // A side larger than its share of the page would start before the page's edge.
    for (int* offset : {&g.x1, &g.y1, &g.x2, &g.y2}) *offset = std::max(*offset, 0);
    return g;
}

MergeGeometry plainMergeGeometry(int dpi, int w1)
{
    MergeGeometry g;
    // The page grows to the first side's width if that is more than 210 mm; the second side starts
    // at half the height, 1754 at 300 dpi.
    g.width = std::max(pixelsOf(dpi, 210), w1);
    g.height = pixelsOf(dpi, 297);
    g.y2 = g.height / 2;
    return g;
}

void CImageSave::ClearCards()
{
    m_nCardCount = 0;
    for (auto& card : m_cards) card.reset();
}

int CImageSave::StoreCard(std::unique_ptr<CMappedImage> card)
{
    if (m_nCardCount >= static_cast<int>(std::size(m_cards))) {
        debugLine("AutoIDCardscanDeskew:: both card slots are taken, the side is dropped");
        return 0;
    }
    m_cards[m_nCardCount++] = std::move(card);
    return 1;
}

int CImageSave::AutoIDCardscanDeskew(const std::u16string&, CMappedImage& page)
{
    const ImgWriterImage& image = page.m_image;
    debugLine("AutoIDCardscanDeskew<---------");
    debugLine("AutoIDCardscanDeskew:: m_iBitsPerPixel=%d, m_iWidth=%d, m_iHeight=%d", image.m_iBitsPerPixel,
              image.m_iWidth, image.m_iHeight);
    const int stride = pageStride(image);
    const auto box = cardBox(image.m_iResolution);
    if (stride <= 0 || image.m_iHeight <= 0 || !box) return 0;
    RasterView raster(page, static_cast<DWORD>(stride) * static_cast<DWORD>(image.m_iHeight));
    if (!raster.data()) {
        debugLine("NULL == hTmp");
        return 0;
    }
    const int bytesPerPixel = image.m_iBitsPerPixel == 8 ? 1 : 3;
    debugLine("out_width=%d, out_height=%d, outLineBytes=%d", box->width, box->height, box->width * bytesPerPixel);
    IMGInFO info = describePage(image, true);
    // For 8-bit pages the described width is rounded up to a multiple of 8, 1003 to 1008, so the
    // real width goes to DeskewIDCard separately.
    if (image.m_iBitsPerPixel == 8) info.inputDataWidth = (info.inputDataWidth + 7) / 8 * 8;
    info.outputImgWidth = box->width;
    info.outputImgHeight = box->height;
    logDescription("IMGInFO", info);

    const int dpi = image.m_iResolution;
    // Room for 110 x 80 mm at three bytes per pixel whatever the depth: at 300 dpi 1299 * 3 * 944
    // = 3,678,768 bytes.
    const size_t workSize = static_cast<size_t>(dpi * 110 / 25.4) * 3 * static_cast<size_t>(dpi * 80 / 25.4);
    std::unique_ptr<BYTE[]> work(new (std::nothrow) BYTE[workSize]);
    if (!work) {
        debugLine("create malloc error!");
        return 0;
    }
    std::fill_n(work.get(), std::min(workSize, static_cast<size_t>(box->width) * bytesPerPixel * box->height), 255);
    if (const int code = DeskewIDCard(raster.data(), work.get(), workSize, info, image.m_iWidth); code != 0) {
        debugLine("the AutoIDCardscanDeskew iRtn=%d", code);
        return 0;
    }
    logDescription("IMGInFO1", info);
    // The output size is read from `info` after the deskew, not from the box, and the rows are
    // packed without padding.
    const int lineBytes = info.outputImgWidth * bytesPerPixel;
    const DWORD size = static_cast<DWORD>(lineBytes) * static_cast<DWORD>(info.outputImgHeight);
    debugLine("outLineBytes1=%d, nOutputSize=%d", lineBytes, static_cast<int>(size));

    auto card = std::make_unique<CMappedImage>();
    if (!card->CreateMapping(size)) {
        debugLine("create map file fail!");
        return 0;
    }
    card->SetImageInfo(info.outputImgWidth, info.outputImgHeight, image.m_iBitsPerPixel, lineBytes, dpi);
    {
        RasterView out(*card, size);
        if (!out.data()) return 0;
        std::memcpy(out.data(), work.get(), size);
    }
    const int stored = StoreCard(std::move(card));
    debugLine("AutoIDCardscanDeskew:: m_nIDCardNum=%d", m_nCardCount);
    debugLine("AutoIDCardscanDeskew--------->");
    return stored;
}

int CImageSave::CreateIDCardFile(const std::u16string&, CMappedImage& page)
{
    const ImgWriterImage& image = page.m_image;
    const int stride = pageStride(image);
    if (stride <= 0 || image.m_iHeight <= 0 || image.m_iResolution > 600) return 0;
    // The copy keeps the page's own line length, padding included, so the whole raster can be
    // copied in one go.
    const DWORD size = static_cast<DWORD>(image.m_iLineBytes) * static_cast<DWORD>(image.m_iHeight);
    RasterView raster(page, size);
    if (!raster.data()) {
        debugLine("NULL == hTmp");
        return 0;
    }
    auto card = std::make_unique<CMappedImage>();
    if (!card->CreateMapping(size)) {
        debugLine("create map file fail!");
        return 0;
    }
    card->SetImageInfo(image.m_iWidth, image.m_iHeight, image.m_iBitsPerPixel, image.m_iLineBytes, image.m_iResolution);
    {
        RasterView out(*card, size);
        if (!out.data()) return 0;
        std::memcpy(out.data(), raster.data(), size);
    }
    debugLine("CreateIDCardFile:: m_iBitsPerPixel=%d, m_iWidth=%d, m_iHeight=%d", image.m_iBitsPerPixel,
              image.m_iWidth, image.m_iHeight);
    const int stored = StoreCard(std::move(card));
    debugLine("CreateIDCardFile:: m_nIDCardNum=%d", m_nCardCount);
    return stored;
}

int CImageSave::MergeCards(const std::u16string& path, const MergeGeometry& g, const char* tag)
{
    // Both callers have checked that the first slot is filled; its depth and resolution become the
    // page's. The reference points into that card and must not be used once the loop has reset it.
    const ImgWriterImage& first = m_cards[0]->m_image;
    const int bits = first.m_iBitsPerPixel;
    // Rows are padded to 4 bytes: 2480 pixels at 1 bit are 310 bytes and become 312.
    const int stride = ((g.width * bits + 31) / 32) * 4;
    const DWORD size = static_cast<DWORD>(stride) * static_cast<DWORD>(g.height);
    debugLine("%s out_height=%d, out_width=%d, outLineBytes=%d, nOutputSize=%d", tag, g.height, g.width, stride,
              static_cast<int>(size));
    CMappedImage merged;
    if (!merged.CreateMapping(size)) {
        debugLine("create map file fail!");
        // A failure also drops the stored sides, so the next card starts with empty slots.
        ClearCards();
        return 0;
    }
    merged.SetImageInfo(g.width, g.height, bits, stride, first.m_iResolution);
    {
        RasterView out(merged, size);
        if (!out.data()) {
            ClearCards();
            return 0;
        }
        std::memset(out.data(), 0xFF, size);
        const int places[2][2] = {{g.x1, g.y1}, {g.x2, g.y2}};
        for (int i = 0; i < 2; ++i) {
            if (!m_cards[i]) continue;
            const ImgWriterImage& side = m_cards[i]->m_image;
            debugLine("%s m_iBitsPerPixel=%d, m_iWidth=%d, m_iHeight=%d, iLineBytes=%d, pDataFile=%p", tag,
                      side.m_iBitsPerPixel, side.m_iWidth, side.m_iHeight, side.m_iLineBytes,
                      static_cast<void*>(side.m_hFileMapping));
            debugLine(i == 0 ? "%s xOffset=%d, yOffset=%d" : "2:%s xOffset=%d, yOffset=%d, ibitcount=%d", tag,
                      places[i][0], places[i][1], bits);
            placeSide(out.data(), stride, g.height, bits, *m_cards[i], places[i][0], places[i][1]);
            m_cards[i].reset();
        }
    }
    m_nCardCount = 0;
    const int saved = SaveMergedPage(path, merged);
    merged.Release();
    return saved;
}

int CImageSave::IDCardMerge(const std::u16string& path, int layout)
{
    debugLine("IDCardMerge--------->");
    debugLine("IDCardMerge:: m_nIDCardNum=%d", m_nCardCount);
    if (m_nCardCount == 0 || !m_cards[0]) return 0;
    const ImgWriterImage& a = m_cards[0]->m_image;
    // A missing second side counts as 0 x 0; its position is computed but nothing is placed there.
    const ImgWriterImage* b = m_cards[1] ? &m_cards[1]->m_image : nullptr;
    const MergeGeometry g = mergeGeometry(layout, a.m_iResolution, a.m_iWidth, a.m_iHeight, b ? b->m_iWidth : 0,
                                          b ? b->m_iHeight : 0);
    return MergeCards(path, g, "IDCardMerge::");
}

int CImageSave::IDCardMergewithoutDeskew(const std::u16string& path)
{
    debugLine("IDCardMerge1--------->");
    debugLine("IDCardMerge1:: m_nIDCardNum=%d", m_nCardCount);
    if (m_nCardCount == 0 || !m_cards[0]) return 0;
    const ImgWriterImage& a = m_cards[0]->m_image;
    return MergeCards(path, plainMergeGeometry(a.m_iResolution, a.m_iWidth), "IDCardMerge1::");
}

int CImageSave::SaveMergedPage(const std::u16string& path, CMappedImage& page)
{
    ImgWriterImage* image = page.image();
    switch (m_nKeptSaveType) {
    case kSaveBmp: return m_pSaveAsBMP(image, path.c_str());
    case kSavePng: return SavePng(path, page);
    case kSaveJpeg: return m_pSaveAsJPG(image, path.c_str(), 90);
    // The counter goes up before the call, so each merged page gets the next number.
    case kSaveTiff: return m_pSaveAsTIFF(image, path.c_str(), ++m_nPageCounter);
    case kSavePdf:
    case kSaveOfd:
    case kSaveOfficialPdf: {
        debugLine("pdf or ofd");
        std::u16string pageFile;
        // Document formats take two steps: the page is added and its file name joins m_pageFiles,
        // then the finish call gets the whole list. The finish call is given m_docPath; `path` is
        // only logged here.
        const int added = m_pPDF_AddPage(image, pageFile, 1);
        m_pageFiles.push_back(pageFile);
        debugLine("IDCardMerge:: fileName=%s, pArray.size()=%d, Filename=%s", narrow(pageFile).c_str(),
                  static_cast<int>(m_pageFiles.size()), narrow(path).c_str());
        if (!added) return 0;
        const int w = image->m_iWidth, h = image->m_iHeight, dpi = image->m_iResolution, bits = image->m_iBitsPerPixel;
        // The OFD function may be absent, and then the save reports 0.
        if (m_nKeptSaveType == kSaveOfd) return m_pOFD_Finish ? m_pOFD_Finish(m_pageFiles, w, h, dpi, bits, m_docPath.c_str()) : 0;
        if (m_nKeptSaveType == kSaveOfficialPdf)
            return m_pPDF_DOC_Finish(m_pageFiles, w, h, dpi, bits, officialPdfPath(m_docPath).c_str());
        return m_pPDF_Finish(m_pageFiles, w, h, dpi, bits, m_docPath.c_str());
    }
    default: return 0;
    }
}

}  // namespace scanbench
