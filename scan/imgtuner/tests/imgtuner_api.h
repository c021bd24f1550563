// The test's view of ImgTuner: the library loaded by its Windows file name and every export bound
// by name, as the scanner library binds it.
#pragma once

#include <string>
#include <string_view>

#include "imgtuner/imgtuner.h"

struct ImgTunerApi {
    PFN_ChangeGamma ChangeGamma;
    PFN_Change_BrightAndConsent Change_BrightAndConsent;
    PFN_ColorCurse_Ajust ColorCurse_Ajust;
    PFN_Curve_BrightAndConsent Curve_BrightAndConsent;
    PFN_ChangeThreshold ChangeThreshold;
    PFN_ChangeHalftone ChangeHalftone;
    PFN_ChangeToGray_Preview ChangeToGray_Preview;
    PFN_Theashold_Preview Theashold_Preview;
    PFN_Halftone_Preview Halftone_Preview;
    PFN_Descreen Descreen;
    PFN_CorrectFading CorrectFading;
    PFN_GetHistogramData GetHistogramData;
    PFN_RotationImg RotationImg;
    PFN_ChangeSize ChangeSize;
    PFN_SetRGBorder SetRGBorder;
    PFN_SetGrayPreviewFlag SetGrayPreviewFlag;
};

// Loads "imgTunerx64.dll" once for the process and binds all sixteen exports; aborts the test
// program when the file or a name is missing.
const ImgTunerApi& imgTuner();

// The folder the library was built into.
const char* imgTunerFolder();

// Copies the built library into the test sandbox's scanner folder under `fileName` (a Windows name;
// ".so" is added on disk, as the loader expects) and returns the Windows path to load it by.
std::u16string stageImgTuner(std::u16string_view fileName);
