// The page analysis's view of a raster.
#include "image_description.h"

#include <cstring>

#include "analysis_log.h"

namespace scanbench {

// Translates a page's properties into the analysis's description and turns a described buffer into
// an OpenCV matrix. describePage fills the description, with the output size preset to the page's
// own. viewPixels checks a description and lays a header over the caller's bytes, and copyPixels
// builds on it to give a matrix with pixels of its own. A depth that describePage doesn't
// recognise keeps 0 channels, which viewPixels later refuses with kBadChannels.
IMGInFO describePage(const ImgWriterImage& page, bool deeperIsColour)
{
    IMGInFO info;
    info.inputDataHeight = page.m_iHeight;
    info.inputDataWidth = page.m_iWidth;
    info.InputDataLineByte = pageStride(page);
    info.inputDataByteSize = info.InputDataLineByte * page.m_iHeight;
    info.intputDataDPI = page.m_iResolution;
    if (page.m_iBitsPerPixel == 8) {
        info.inputDataChannels = 1;
        info.inputDataDepth = 8;
        info.Cformat = 1;
    } else if (page.m_iBitsPerPixel == 24 || (deeperIsColour && page.m_iBitsPerPixel > 24)) {
        info.inputDataChannels = 3;
        info.inputDataDepth = 24;
        info.Cformat = 0;
    }
    info.outputImgHeight = page.m_iHeight;
    info.outputImgWidth = page.m_iWidth;
    return info;
}

void logDescription(const char* name, const IMGInFO& info)
{
    analysisLog("%s: inputDataHeight=%d, inputDataWidth=%d, inputDataChannels=%d, InputDataLineByte=%d, "
                "inputDataDepth=%d, inputDataByteSize=%d, intputDataDPI=%d, Cformat=%d, Dformat=%d, "
                "outputImgHeight=%d, outputImgWidth=%d",
                name, info.inputDataHeight, info.inputDataWidth, info.inputDataChannels, info.InputDataLineByte,
                info.inputDataDepth, info.inputDataByteSize, info.intputDataDPI, info.Cformat, info.Dformat,
                info.outputImgHeight, info.outputImgWidth);
}

int viewPixels(const BYTE* data, const IMGInFO& info, cv::Mat& out)
{
    if (!data) return kNoPixels;
    // Multiplied in 64 bits, so that a large stride and height can't wrap round to a matching byte
    // size.
    if (int64_t{info.InputDataLineByte} * info.inputDataHeight != info.inputDataByteSize) return kBadByteSize;
    const int channels = info.inputDataChannels;
    if (channels != 1 && channels != 3) return kBadChannels;
    // A description whose rows do not fit their stride would read past each row.
    if (info.inputDataHeight <= 0 || info.inputDataWidth <= 0 ||
        int64_t{info.inputDataWidth} * channels > info.InputDataLineByte)
        return kBadByteSize;
    // Read only: OpenCV's header has no const form, and nothing writes through it.
    out = cv::Mat(info.inputDataHeight, info.inputDataWidth, CV_8UC(channels), const_cast<BYTE*>(data),
                  static_cast<size_t>(info.InputDataLineByte));
    return kAnalysisDone;
}

// `out` is written only after the checks pass, and it stays valid after `data` is freed.
int copyPixels(const BYTE* data, const IMGInFO& info, cv::Mat& out)
{
    cv::Mat view;
    if (const int code = viewPixels(data, info, view); code != kAnalysisDone) return code;
    view.copyTo(out);
    return kAnalysisDone;
}

}  // namespace scanbench
