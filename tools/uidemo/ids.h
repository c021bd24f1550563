// The ids of uidemo's resource module: dialogs, their controls and the strings.
#pragma once

namespace uidemo {

inline constexpr unsigned kDemoDialog = 100, kGeneralPage = 201, kPaperPage = 202, kWaitDialog = 300;

// Dialog 100.
inline constexpr int kApply = 1001, kColour = 1002, kNotify = 1003, kDuplex = 1004, kPortrait = 1005, kOrientation = 1008,
                     kCopies = 1009, kPrinter = 1010, kNameLabel = 1011, kPaperSize = 1014, kPaperList = 1015, kTrays = 1016,
                     kOwnerList = 1017, kDensity = 1018, kToner = 1019, kCount = 1021, kCountSpin = 1022, kTabs = 1023, kJobs = 1024,
                     kManualLink = 1025, kLicence = 1026;
// Dialog 300.
inline constexpr int kWaitProgress = 1105;
// Pages 201 and 202.
inline constexpr int kComment = 2011, kPageDuplex = 2021, kPagePaper = 2022;

// Strings.
inline constexpr unsigned kAppName = 1, kFirstPaper = 11, kFirstTray = 21, kFirstTab = 31, kApplyQuestion = 41, kApplyCaption = 42,
                          kFirstColumn = 51;

// The jobs the list view shows, with their page counts.
inline constexpr struct {
    const char16_t* name;
    const char16_t* pages;
} kJobRows[] = {{u"Report.pdf", u"12"}, {u"Invoice.docx", u"2"}, {u"Photo.jpg", u"1"}};

// The worker of dialog 300 posts this when its sleep ends.
inline constexpr unsigned kWorkerDone = 1281;

}  // namespace uidemo
