// The panel-kind list from StatusWatch.ini and its readers.
#include "statusmonitor/panel_kind.h"

#include "base/text.h"
#include "module/library.h"
#include "profile/profile.h"
#include "smcommon/language_dll.h"
#include "statusmonitor/item_data.h"

namespace {

// Reads the model entries from StatusWatch.ini and answers questions about a printer by searching
// them. The lookups test whether an entry's model contains the given name, with case counting.
// LoadPanelKindList has to run first, since with an empty list they answer false or 0; it appends,
// so a second run would double the entries.
bool contains(const WCHAR (&field)[260], std::u16string_view text)
{
    return FieldText(field).find(text) != std::u16string_view::npos;
}

}  // namespace

std::vector<PanelKindEntry>& PanelKindList()
{
    static std::vector<PanelKindEntry> list;
    return list;
}

BOOL GetStatusWatchIniPath(LPWSTR path)
{
    std::u16string folder = ProgramFolder();
    if (folder.empty()) folder = u"\\";
    std::u16string full = folder + u"StatusWatch.ini";
    if (full.size() > 259) full.resize(259);
    full.copy(path, full.size());
    path[full.size()] = 0;
    return TRUE;
}

void LoadPanelKindList(std::vector<PanelKindEntry>& list)
{
    WCHAR ini[260] = {};
    if (!GetStatusWatchIniPath(ini)) return;
    std::vector<WCHAR> section(1024);
    if (GetPrivateProfileSectionW(u"VEXO", section.data(), 1024, ini) == 0) return;
    // The section is a row of zero-terminated strings closed by an empty one, hence the step of
    // length plus 1.
    for (const WCHAR* line = section.data(); *line; line += ps::wlen(line) + 1) {
        std::u16string_view text = ps::wview(line);
        // The first mark alone splits the line: ABC&_LCD&_J gives model ABC and kind LCD&_J, where
        // GetJobOwnerForm still finds &_J and returns 2.
        size_t mark = text.find(u"&_");
        if (mark == std::u16string_view::npos) continue;
        PanelKindEntry entry{};
        SetField(entry.model, text.substr(0, mark));
        SetField(entry.kind, text.substr(mark + 2));
        list.push_back(entry);
    }
}

// An empty driverName is contained in any model, so it counts as watched once the list has an
// entry.
bool IsWatchedModel(std::u16string_view driverName, const std::vector<PanelKindEntry>& list)
{
    for (const auto& entry : list)
        if (contains(entry.model, driverName)) return true;
    return false;
}

int GetJobOwnerForm(std::u16string_view driverName, const std::vector<PanelKindEntry>& list)
{
    for (const auto& entry : list) {
        if (!contains(entry.model, driverName)) continue;
        if (contains(entry.kind, u"&_J")) return 2;
        // A matching entry with neither mark does not end the search; a later one may still
        // decide.
        if (contains(entry.kind, u"&_B")) return 1;
    }
    return 0;
}

int GetPanelKind(std::u16string_view model, const std::vector<PanelKindEntry>& list)
{
    static constexpr std::u16string_view kWords[] = {u"LED", u"LCD", u"PAD", u"ADF"};
    for (const auto& entry : list) {
        if (!contains(entry.model, model)) continue;
        // The order of the words decides: a kind with both LED and ADF gives 1.
        for (size_t i = 0; i < 4; ++i)
            if (contains(entry.kind, kWords[i])) return static_cast<int>(i) + 1;
    }
    return 0;
}
