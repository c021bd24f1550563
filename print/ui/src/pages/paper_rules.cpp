// PaperRules: the lookup maps over the compatibility tables and the warnings that explain a refusal.
#include "driverui/paper_rules.h"

#include <cstdio>
#include <string>

#include "driverui/page_services.h"
#include "driverui/page_utilities.h"
#include "driverui/paper_lists.h"

namespace driverui {

namespace {

// Looks up whether a paper fits the sources or a duplex setting, and shows the texts that explain
// a refusal. The constructor prepares maps from codes to table rows and columns, with -1 for a
// code that has none. The two checks return a positive number for a restriction and -1 otherwise,
// and show nothing themselves; the warnings are separate calls.
constexpr LONG kFirstCustomCode = 288;
constexpr LONG kLastRuledCustomCode = 308;
constexpr int kTextCapacity = 512;

std::u16string load(const UiContext* ctx, UINT id) { return LoadResText(ctx, id, kTextCapacity); }

}  // namespace

PaperRules::PaperRules(UiContext* ctx) : ctx_(ctx)
{
    // Row 0 is a real row, so -1 has to mark the missing ones, and the fill must precede the
    // loops. Paper and media codes index the arrays directly, so they must lie within them.
    paperRows_.fill(-1);
    mediaRows_.fill(-1);
    sourceColumns_.fill(-1);
    for (size_t row = 0; row < kPaperSizeTable.size(); ++row) paperRows_[kPaperSizeTable[row].paperCode] = static_cast<LONG>(row);
    for (size_t row = 0; row < kMediaRowValues.size(); ++row) mediaRows_[kMediaRowValues[row]] = static_cast<LONG>(row);
    // Callers pass the source choices 0..5; choice c is column c.
    for (int column = 0; column < kSourceColumns; ++column) sourceColumns_[column] = column;
}

LONG PaperRules::IsSourceRestricted(SHORT paperCode) const
{
    int row = PaperRow(paperCode);
    if (row < 0) return -1;
    // One disallowed source is enough for 1; the result does not tell which.
    for (BYTE allowed : kPaperSourceTable[row])
        if (!allowed) return 1;
    return -1;
}

LONG PaperRules::CheckPaperDuplex(SHORT paperCode, SHORT duplex) const
{
    // Values from 4 up move down by two: 4 becomes column 2 and 5 becomes column 3, the same
    // columns as 2 and 3.
    LONG column = duplex >= 4 ? duplex - 2 : duplex;
    int row = PaperRow(paperCode);
    if (row >= 0 && column >= 1 && column <= kDuplexColumns && kPaperDuplexTable[row][column - 1] == 0) return column;
    if (column <= 1) return -1;
    // Custom codes 288 to 308 are refused beyond column 1 even when the table raised no objection.
    if (paperCode >= kFirstCustomCode && paperCode <= kLastRuledCustomCode) return 1;
    return -1;
}

void PaperRules::WarnMediaDuplex(HWND owner, SHORT mediaType) const
{
    std::u16string name;
    for (const MediaEntry& entry : kMediaList)
        if (entry.mediaType == mediaType) name = load(ctx_, entry.stringId);
    std::u16string text = name + load(ctx_, 5001) + load(ctx_, 1083) + load(ctx_, 5002);
    ShowPaperWarning(owner, text.substr(0, MAX_PATH - 1).c_str());
}

void PaperRules::WarnPaperDuplex(HWND owner, LONG) const { ShowPaperWarning(owner, load(ctx_, 5041).c_str()); }

void PaperRules::WarnSource(HWND owner, SHORT paperRestricted, SHORT mediaRestricted) const
{
    std::u16string text;
    // When both are restricted, the paper's reason is the one shown.
    if (paperRestricted) text = load(ctx_, 5081);
    else if (mediaRestricted) text = load(ctx_, 5082);
    ShowPaperWarning(owner, text.c_str());
}

}  // namespace driverui
