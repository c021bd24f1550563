// The models StatusWatch.ini names and what their panels and job owners are like.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

// One line of the section "VEXO": model text "&_" kind text.
struct PanelKindEntry {
    WCHAR model[260];
    WCHAR kind[260];
};

// The process-wide list, filled at start-up before the first poll cycle and only read afterwards.
std::vector<PanelKindEntry>& PanelKindList();

// StatusWatch.ini beside the program (260 characters); TRUE.
BOOL GetStatusWatchIniPath(LPWSTR path);
// Reads the section "VEXO" of StatusWatch.ini into the list (lines without "&_" are skipped).
void LoadPanelKindList(std::vector<PanelKindEntry>& list);

// Some entry's model text contains the driver name.
bool IsWatchedModel(std::u16string_view driverName, const std::vector<PanelKindEntry>& list);
// 2 for "&_J", 1 for "&_B" in the first matching entry that has either; else 0.
int GetJobOwnerForm(std::u16string_view driverName, const std::vector<PanelKindEntry>& list);
// 1 "LED", 2 "LCD", 3 "PAD", 4 "ADF" of the first matching entry that has one; else 0.
int GetPanelKind(std::u16string_view model, const std::vector<PanelKindEntry>& list);
