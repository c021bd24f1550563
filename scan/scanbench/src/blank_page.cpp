// Blank-page detection on OpenCV.
#include "blank_page.h"

#include <opencv2/imgproc.hpp>

#include "analysis_log.h"
#include "debug_line.h"
#include "fs/mapping.h"

namespace scanbench {

// Decides whether a scanned page is blank. IsBlankPage maps the page's raster, describes it and
// passes it to DetectBlankPage, which cuts off the margin and applies two tests: the spread of the
// pixel values and a search for dark blobs. The blob test takes its size limit from
// minimumBoxArea, where an unlisted resolution gives 0, so there even a one-pixel box counts.
// Failures on the way leave the page counted as not blank.
int minimumBoxArea(int dpi)
{
    switch (dpi) {
    case 75:
    case 150: return 17;
    case 200: return 30;
    case 300: return 70;
    case 600: return 275;
    case 1200: return 400;
    default: return 0;
    }
}

int DetectBlankPage(const BYTE* data, const IMGInFO& info, int& status)
{
    status = 0;
    analysisLog("DetectBlankPage<---------");
    cv::Mat page;
    // The page is read where it lies: the region inside the margin is all the test looks at.
    if (const int code = viewPixels(data, info, page); code != kAnalysisDone) {
        analysisLog("DetectBlankPage:: the page is refused, code=%d", code);
        return code;
    }
    analysisLog("DetectBlankPage:: rows=%d, cols=%d, channels=%d", page.rows, page.cols, page.channels());

    // Three millimetres in whole pixels, rounded down: 300 dpi gives 300 * 3 / 25.4 = 35.4, so 35
    // on each side.
    const int margin = static_cast<int>(info.intputDataDPI * 3 / 25.4);
    // A page no larger than its two margins has nothing left to look at; it is not called blank.
    if (page.rows <= 2 * margin || page.cols <= 2 * margin) {
        analysisLog("DetectBlankPage:: margin=%d leaves no region", margin);
        return kNoPixels;
    }
    const cv::Mat region = page(cv::Range(margin, page.rows - margin), cv::Range(margin, page.cols - margin));
    analysisLog("DetectBlankPage:: margin=%d, region rows=%d, cols=%d", margin, region.rows, region.cols);

    cv::Scalar mean, deviation;
    cv::meanStdDev(region, mean, deviation);
    // For a colour page only the first channel's deviation enters the verdict.
    const double s = deviation[0];
    analysisLog("DetectBlankPage:: mean=%.3f, stddev=%.3f", mean[0], s);

    cv::Mat gray;
    if (region.channels() == 3) cv::cvtColor(region, gray, cv::COLOR_BGR2GRAY);
    else gray = region;
    cv::Mat dark;
    // Contours are found around non-zero pixels, so the threshold is inverted: values up to 220
    // become 255 and lighter ones 0. The result goes to a new matrix, leaving the mapped page
    // unchanged.
    cv::threshold(gray, dark, 220, 255, cv::THRESH_BINARY_INV);
    // Closing bridges small gaps, so the pieces of a broken stroke count as one larger blob.
    cv::morphologyEx(dark, dark, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(dark, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    const int minimum = minimumBoxArea(info.intputDataDPI);
    int boxes = 0;
    for (const auto& contour : contours) {
        const cv::Rect box = cv::boundingRect(contour);
        // The limit itself does not count: at 300 dpi a 7 x 10 box (70) is ignored, a 7 x 11 box
        // (77) is not.
        if (box.width * box.height > minimum) ++boxes;
    }
    analysisLog("DetectBlankPage:: contours=%d, boxes above %d=%d", static_cast<int>(contours.size()), minimum, boxes);

    status = s <= 15 && boxes == 0 ? 1 : 0;
    analysisLog("DetectBlankPage:: status=%d", status);
    analysisLog("DetectBlankPage--------->");
    return kAnalysisDone;
}

BOOL IsBlankPage(CMappedImage& page)
{
    const ImgWriterImage& image = *page.image();
    analysisLog("IsBlankPage<---------");
    analysisLog("IsBlankPage:: m_iBitsPerPixel=%d, m_iWidth=%d, m_iHeight=%d", image.m_iBitsPerPixel, image.m_iWidth,
                image.m_iHeight);
    const int stride = pageStride(image);
    if (stride <= 0 || image.m_iHeight <= 0) return FALSE;
    void* data = nullptr;
    void* view = page.GetDataHandle(0, static_cast<DWORD>(stride) * static_cast<DWORD>(image.m_iHeight), &data);
    if (!view) {
        analysisLog("NULL == hTmp");
        return FALSE;
    }
    const IMGInFO info = describePage(image, false);
    logDescription("IMGInFO", info);
    int status = 0;
    const int code = DetectBlankPage(static_cast<const BYTE*>(data), info, status);
    // The test reads the pixels through this view, so it is unmapped only after the test has
    // returned.
    UnmapViewOfFile(view);
    BOOL blank = FALSE;
    if (code != kAnalysisDone) {
        analysisLog("the blankPageDetect iRtn=%d", code);
    } else {
        analysisLog("the blankPageDetect status=%d", status);
        blank = status == 1;
    }
    analysisLog("IsBlankPage--------->");
    return blank;
}

}  // namespace scanbench
