// Identity-card deskew on OpenCV.
#include "id_card_deskew.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "analysis_log.h"
#include "id_card_templates.h"

namespace scanbench {
namespace {

// Cuts the identity card out of a scanned page and writes it as packed rows. DeskewIDCard views
// the page without copying it, and findCard searches it for the largest dark region, crops that
// with a margin, turns it level and crops again. isCardSized then judges the result: a plausible
// card goes on to orient, which may turn it by 180 degrees, while anything else is replaced by a
// card-sized piece of the page's top left corner. Lengths are given in millimetres and turned into
// whole pixels here, rounding down, so 6 mm at 300 dpi is 70 pixels.
int millimetres(int dpi, double mm) { return static_cast<int>(dpi * mm / 25.4); }

// Any image without 3 channels comes back as a header on the same pixels, so callers must only
// read the result.
cv::Mat grayOf(const cv::Mat& image)
{
    if (image.channels() != 3) return image;
    cv::Mat gray;
    cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

// Both shapes describe the same contour, in the coordinates of the image that was searched;
// findCard adds the strip it trimmed off to get back to page coordinates.
struct CardFound {
    cv::RotatedRect rect;
    cv::Rect bounds;
};

// The largest region darker than the page's white, after closing the gaps its print leaves.
std::optional<CardFound> searchCard(const cv::Mat& image)
{
    cv::Mat mask;
    // Inverted, so pixels of 240 or less become foreground and the near-white page becomes
    // background, as findContours needs.
    cv::threshold(grayOf(image), mask, 240, 255, cv::THRESH_BINARY_INV);
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(15, 15)));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    const std::vector<cv::Point>* best = nullptr;
    // Starting below zero lets a contour of area 0, such as a one-pixel line, still count as
    // found; only a page without any contour gives nullopt.
    double bestArea = -1;
    for (const auto& contour : contours) {
        const double area = cv::contourArea(contour);
        if (area > bestArea) {
            bestArea = area;
            best = &contour;
        }
    }
    if (!best) return std::nullopt;
    return CardFound{cv::minAreaRect(*best), cv::boundingRect(*best)};
}

// Rows [top, bottom) and columns [left, right) of `image`, clipped to it; empty when nothing is left.
cv::Mat cut(const cv::Mat& image, int top, int bottom, int left, int right)
{
    // Each end is clamped against the start already clamped, so a reversed or outside range
    // shrinks to nothing instead of making cv::Range throw.
    top = std::clamp(top, 0, image.rows);
    bottom = std::clamp(bottom, top, image.rows);
    left = std::clamp(left, 0, image.cols);
    right = std::clamp(right, left, image.cols);
    if (top == bottom || left == right) return {};
    return image(cv::Range(top, bottom), cv::Range(left, right)).clone();
}

// Pads with white to a square of 1.414 × the longer side and turns by `angle` degrees about its centre.
cv::Mat straighten(const cv::Mat& image, double angle)
{
    // 1.414 is about the square root of 2, so the square is roughly as wide as the image's
    // diagonal and no corner is lost in the turn. An image of 1000 x 600 gives d = 1414, with dx =
    // 207 and dy = 407.
    const int d = static_cast<int>(1.414 * std::max(image.rows, image.cols));
    const int dy = std::max(0, (d - image.rows) / 2), dx = std::max(0, (d - image.cols) / 2);
    const cv::Scalar white = cv::Scalar::all(255);
    cv::Mat padded;
    cv::copyMakeBorder(image, padded, dy, dy, dx, dx, cv::BORDER_CONSTANT | cv::BORDER_ISOLATED, white);
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(padded.cols / 2, padded.rows / 2), angle, 1.0);
    cv::Mat turned;
    cv::warpAffine(padded, turned, turn, padded.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, white);
    return turned;
}

// Wraps the built-in mark for a resolution without copying it, so the matrix must only be read.
// 200 dpi shares the 150 dpi mark. The empty matrix for other values is also how DeskewIDCard
// recognises a resolution it can't handle.
cv::Mat templateFor(int dpi)
{
    switch (dpi) {
    case 75: return cv::Mat(33, 36, CV_8UC1, const_cast<unsigned char*>(kMark75));
    case 150:
    case 200: return cv::Mat(70, 75, CV_8UC1, const_cast<unsigned char*>(kMark150));
    case 300: return cv::Mat(133, 143, CV_8UC1, const_cast<unsigned char*>(kMark300));
    case 600: return cv::Mat(266, 286, CV_8UC1, const_cast<unsigned char*>(kMark600));
    default: return {};
    }
}

// Turns the card upright: by where the mark matches, or else by counting tall marks near its top edge.
void orient(cv::Mat& card, int dpi)
{
    const cv::Mat gray = grayOf(card);
    const cv::Mat upright = templateFor(dpi);
    cv::Mat turnedTemplate;
    // Flip code -1 mirrors both axes, which equals a turn by 180 degrees.
    cv::flip(upright, turnedTemplate, -1);
    // The scores stay at -1 when the card is smaller than the mark, which leads to the contour
    // count below.
    double uprightScore = -1, turnedScore = -1;
    cv::Point uprightAt, turnedAt;
    if (gray.rows >= upright.rows && gray.cols >= upright.cols) {
        cv::Mat scores;
        cv::matchTemplate(gray, upright, scores, cv::TM_CCOEFF_NORMED);
        cv::minMaxLoc(scores, nullptr, &uprightScore, nullptr, &uprightAt);
        cv::matchTemplate(gray, turnedTemplate, scores, cv::TM_CCOEFF_NORMED);
        cv::minMaxLoc(scores, nullptr, &turnedScore, nullptr, &turnedAt);
    }
    analysisLog("DeskewIDCard:: template scores %.4f at (%d, %d), turned %.4f at (%d, %d)", uprightScore, uprightAt.x,
                uprightAt.y, turnedScore, turnedAt.x, turnedAt.y);
    if (uprightScore > 0.75 || turnedScore > 0.75) {
        const cv::Point at = uprightScore > turnedScore ? uprightAt : turnedAt;
        // The better match decides by its place, not by which template won: a mark whose top edge
        // lies in the upper half means the card is upside down.
        if (at.y <= card.rows / 2) cv::flip(card, card, -1);
        return;
    }
    // Without a clear match, only the top quarter and the left 68 % of the card are examined.
    const cv::Mat region = gray(cv::Range(0, static_cast<int>(card.rows * 0.25)), cv::Range(0, static_cast<int>(card.cols * 0.68)));
    cv::Mat dark;
    cv::threshold(region, dark, 128, 255, cv::THRESH_BINARY_INV);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(dark, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    // A card of 640 rows gives a region of 160 and a limit of 22, so contours of 23 rows or more
    // count. Fifteen such contours turn the card.
    const int tall = static_cast<int>(0.14 * region.rows);
    const auto count = std::count_if(contours.begin(), contours.end(),
                                     [&](const auto& c) { return cv::boundingRect(c).height > tall; });
    analysisLog("DeskewIDCard:: %d tall contours above %d", static_cast<int>(count), tall);
    if (count > 14) cv::flip(card, card, -1);
}

// The card image C of a page whose card has been found; empty when a step finds nothing to cut.
cv::Mat findCard(const cv::Mat& page, int dpi)
{
    const int m6 = millimetres(dpi, 6), m3 = millimetres(dpi, 3), m2 = millimetres(dpi, 2);
    if (page.rows <= m6 || page.cols <= m6) return {};
    // Leaves out 6 mm at the top and left, so that dark scan edges there aren't taken for the
    // card. From here on, found coordinates are m6 short of page coordinates.
    const cv::Mat search = page(cv::Range(m6, page.rows), cv::Range(m6, page.cols));
    const auto found = searchCard(search);
    if (!found) return {};
    cv::Point2f corners[4];
    found->rect.points(corners);
    int x0 = found->bounds.x, y0 = found->bounds.y;
    int x1 = found->bounds.x + found->bounds.width, y1 = found->bounds.y + found->bounds.height;
    // The corners of the tilted rectangle can lie outside the contour's upright bounds, so the
    // crop is widened to hold both.
    for (const cv::Point2f& p : corners) {
        x0 = std::min(x0, static_cast<int>(p.x));
        y0 = std::min(y0, static_cast<int>(p.y));
        x1 = std::max(x1, static_cast<int>(p.x));
        y1 = std::max(y1, static_cast<int>(p.y));
    }
    // Normally the crop starts 2 mm before the card: at 300 dpi y0 = 100 gives 100 + 70 - 23 =
    // 147. A card touching the trimmed strip probably reaches into it, so the crop then starts
    // about 3 mm from the page's edge.
    const int top = y0 < 2 ? y0 + m3 : std::max(0, y0 + m6 - m2);
    const int left = x0 < 2 ? x0 + m3 : std::max(0, x0 + m6 - m2);
    const cv::Mat crop = cut(page, top, std::min(y1 + m6 + m2, page.rows - 1), left, std::min(x1 + m6 + m2, page.cols - 1));
    if (crop.empty()) return {};
    analysisLog("DeskewIDCard:: card angle=%.3f, size %.1f x %.1f, first crop rows %d to %d, columns %d to %d",
                found->rect.angle, found->rect.size.width, found->rect.size.height, top, top + crop.rows, left,
                left + crop.cols);
    cv::Mat straight = straighten(crop, found->rect.angle);
    // The rectangle's angle may belong to its short side; a further quarter turn lays the long
    // side horizontal.
    if (found->rect.size.width < found->rect.size.height) straight = straighten(straight, 90);
    // Turning moved the card and added white around it, so its bounds must be found anew before
    // the final cut with 2 mm margins.
    const auto again = searchCard(straight);
    if (!again) return {};
    const cv::Rect b = again->bounds;
    return cut(straight, std::max(b.y - m2, 0), std::min(b.y + b.height + m2, straight.rows - 1), std::max(b.x - m2, 0),
               std::min(b.x + b.width + m2, straight.cols - 1));
}

// Accepts 60 to 100 mm by 35 to 75 mm, which leaves room for the margins. At 300 dpi that is 708
// to 1181 columns and 413 to 885 rows. An empty card fails.
bool isCardSized(const cv::Mat& card, int dpi)
{
    const double p = dpi / 25.4;
    return !card.empty() && card.cols <= static_cast<int>(100 * p) && card.cols >= static_cast<int>(60 * p) &&
           card.rows <= static_cast<int>(75 * p) && card.rows >= static_cast<int>(35 * p);
}

}  // namespace

std::optional<CardBox> cardBox(int dpi)
{
    switch (dpi) {
    case 75: return CardBox{280, 175};
    case 150: return CardBox{556, 350};
    case 200: return CardBox{744, 467};
    case 300: return CardBox{1112, 701};
    case 600: return CardBox{2228, 1403};
    default:
        // Other resolutions are computed from 94.2 x 59.4 mm: 100 dpi gives 371 x 234.
        if (dpi <= 0 || dpi > 600) return std::nullopt;
        return CardBox{static_cast<int>(std::lround(dpi * 94.2 / 25.4)), static_cast<int>(std::lround(dpi * 59.4 / 25.4))};
    }
}

int DeskewIDCard(const BYTE* input, BYTE* output, size_t capacity, IMGInFO& info, int rowPixels)
{
    analysisLog("DeskewIDCard<---------");
    cv::Mat page;
    IMGInFO present = info;
    // Changed in a copy, so viewPixels checks the pixels the rows really hold while `info` keeps
    // the described width.
    present.inputDataWidth = std::min(rowPixels, info.inputDataWidth);
    // Read where the page lies: every step cuts its own copy out of it.
    if (const int code = viewPixels(input, present, page); code != kAnalysisDone) {
        analysisLog("DeskewIDCard:: the page is refused, code=%d", code);
        return code;
    }
    // The described width may be wider than the rows: the added columns are white.
    if (present.inputDataWidth < info.inputDataWidth)
        cv::copyMakeBorder(page, page, 0, 0, 0, info.inputDataWidth - present.inputDataWidth, cv::BORDER_CONSTANT,
                           cv::Scalar::all(255));
    const int dpi = info.intputDataDPI;
    if (templateFor(dpi).empty()) return kBadResolution;

    cv::Mat card = findCard(page, dpi);
    if (isCardSized(card, dpi)) {
        orient(card, dpi);
        // Widens to a multiple of 4 with white columns: 1109 becomes 1112.
        if (card.cols % 4 != 0)
            cv::copyMakeBorder(card, card, 0, 0, 0, 4 - card.cols % 4, cv::BORDER_CONSTANT, cv::Scalar::all(255));
    } else {
        analysisLog("DeskewIDCard:: not a card (%d x %d), the page's corner is kept", card.cols, card.rows);
        // The standard card size, 85.6 x 54 mm, with the width rounded up to a multiple of 4: 1012
        // x 637 at 300 dpi. A smaller page gives a smaller piece.
        const int w = static_cast<int>(dpi * 85.6 / 25.4 + 3) / 4 * 4, h = static_cast<int>(dpi * 54 / 25.4);
        card = cut(page, 0, h, 0, w);
        if (card.empty()) return kNoPixels;
    }
    const size_t rowBytes = static_cast<size_t>(card.cols) * card.channels();
    // Checked before the first byte is written, so a refusal leaves both the output and the sizes
    // in `info` untouched.
    if (rowBytes * card.rows > capacity) return kBadByteSize;
    for (int y = 0; y < card.rows; ++y) std::memcpy(output + y * rowBytes, card.ptr(y), rowBytes);
    info.outputImgWidth = card.cols;
    info.outputImgHeight = card.rows;
    analysisLog("DeskewIDCard--------->");
    return kAnalysisDone;
}

}  // namespace scanbench
