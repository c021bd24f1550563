// The query thread's state that the decoder, the colour-file step and the lookups read and write, and
// the process-wide status-file path they all write to.
#pragma once

#include <string>

#include "base/types.h"

struct QueryState {
    BOOL m_bNoAnswer = 0;       // the port was found and no answer came (read by the pop-up rule)
    int m_nJobOwnerForm = 0;    // 2: the job owner is ANSI text; 1 or 0: UTF-16
    HMODULE m_hPrnlink = nullptr;
    BOOL m_bCrc = 0;            // the colour file must be fetched again
    BOOL m_bDeviceChanged = 0;  // the USB device path was looked up again in this turn
};

// The status file every writer of this program uses; set once before the first poll cycle.
const std::u16string& StatusFilePath();
void SetStatusFilePath(std::u16string path);
// The folder of the status file and of the colour-collect files.
const std::u16string& StatusFolderPath();
void SetStatusFolderPath(std::u16string folder);
