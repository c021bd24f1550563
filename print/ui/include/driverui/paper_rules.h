// PaperRules: whether a paper size is held to some paper sources, whether it may be printed on two
// sides, and the warnings that explain a refusal. A page builds one on its stack when it needs it.
#pragma once

#include <array>

#include "base/types.h"
#include "driverui/ui_context.h"

namespace driverui {

class PaperRules {
public:
    explicit PaperRules(UiContext* ctx);

    // -1 when the paper allows every source (or has no row), 1 when it refuses any.
    LONG IsSourceRestricted(SHORT paperCode) const;
    // -1 when the paper may be printed with this dmDuplex; otherwise the refused column (1..5, dmDuplex
    // 4 and up counted less 2), or 1 for a custom paper (288..308) asked for two sides.
    LONG CheckPaperDuplex(SHORT paperCode, SHORT duplex) const;

    // The row of a paper code, media value or source choice; -1 for none. Values outside the maps'
    // 512 entries have no row.
    int PaperRow(LONG paperCode) const { return lookup(paperRows_, paperCode); }
    int MediaRow(LONG mediaType) const { return lookup(mediaRows_, mediaType); }
    int SourceColumn(LONG choice) const { return lookup(sourceColumns_, choice); }

    // Warning boxes under caption 5004: the media's name with 5001, 1083 and 5002; 5041; 5081 for a
    // restricted paper, else 5082 for a restricted media, else an empty text.
    void WarnMediaDuplex(HWND owner, SHORT mediaType) const;
    void WarnPaperDuplex(HWND owner, LONG paperCode) const;
    void WarnSource(HWND owner, SHORT paperRestricted, SHORT mediaRestricted) const;

private:
    using Map = std::array<LONG, 512>;
    static int lookup(const Map& map, LONG index) { return index >= 0 && index < 512 ? map[index] : -1; }

    UiContext* ctx_;
    Map paperRows_;
    Map mediaRows_;
    Map sourceColumns_;
};

}  // namespace driverui
