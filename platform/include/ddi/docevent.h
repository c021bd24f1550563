// The document events the engine sends a printer's user-interface module through DrvDocumentEvent.
#pragma once

#include "base/types.h"
#include "gdi/devmode.h"

// Names the events, answers and creation input that pass through one DrvDocumentEvent function,
// where iEsc selects the event and the meaning of pvIn depends on it. The numbers are identifiers
// and not a sequence: STARTDOCPOST is 13 although STARTDOC is 5.
inline constexpr int DOCUMENTEVENT_CREATEDCPRE = 1;
inline constexpr int DOCUMENTEVENT_CREATEDCPOST = 2;
inline constexpr int DOCUMENTEVENT_RESETDCPRE = 3;
inline constexpr int DOCUMENTEVENT_RESETDCPOST = 4;
inline constexpr int DOCUMENTEVENT_STARTDOC = 5;
inline constexpr int DOCUMENTEVENT_STARTPAGE = 6;
inline constexpr int DOCUMENTEVENT_ENDPAGE = 7;
inline constexpr int DOCUMENTEVENT_ENDDOC = 8;
inline constexpr int DOCUMENTEVENT_ABORTDOC = 9;
inline constexpr int DOCUMENTEVENT_DELETEDC = 10;
inline constexpr int DOCUMENTEVENT_ESCAPE = 11;
inline constexpr int DOCUMENTEVENT_ENDDOCPOST = 12;
inline constexpr int DOCUMENTEVENT_STARTDOCPOST = 13;

// Answers of DrvDocumentEvent.
inline constexpr int DOCUMENTEVENT_SUCCESS = 1;
// Zero means the event is not handled, and failure is nonzero, so a plain truth test would take a
// failure for success.
inline constexpr int DOCUMENTEVENT_UNSUPPORTED = 0;
inline constexpr int DOCUMENTEVENT_FAILURE = -1;

// Input of DOCUMENTEVENT_CREATEDCPRE.
struct DOCEVENT_CREATEDCPRE {
    LPWSTR pszDriver;
    LPWSTR pszDevice;
    DEVMODEW* pdm;
    BOOL bIC;
};

using PFN_DrvDocumentEvent = int (*)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                     PVOID pvOut);
