// What the decoded event hands to the scan thread: the device, the save folder and the scan parameters.
#pragma once

#include "base/types.h"

namespace scanrelay {

class CTransferCallback;

struct ScanParameters {
    int source = 0;           // handed to the scanner library as is
    int colourMode = 0;       // 0 black and white, 1 grey, 2 colour
    int resolutionX = 0;      // dots per inch
    int resolutionY = 0;
    int left = 0;             // always 0
    int top = 0;              // always 0
    int width = 0;            // 1/1200 inch
    int height = 0;
    int pixelsPerLine = 0;    // filled by the scanner library
    int lines = 0;            // filled by the scanner library
    int reserved = 0;
    int eighth = 127;         // the library's eighth parameter of its scan settings
    CTransferCallback* callback = nullptr;
    int backSide = 0;
};

struct TransferContext {
    int openFlag = 0;         // 1: the scanner may be opened
    int pushScan = 0;         // 1: the library is told the job is a push scan
    char devicePath[260] = {};    // in the ANSI code page
    WCHAR saveFolder[260] = {};
    int iMultiplePushType = 0;    // 0 single page, 1 several pages
    ScanParameters scan;
};

}  // namespace scanrelay
