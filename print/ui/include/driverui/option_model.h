// The option model: a snapshot of the 51 user options of a context's settings, compared with the live
// fields so the pages' commit can tell the sheet whether anything changed.
#pragma once

#include <array>
#include <memory>

#include "base/types.h"
#include "driverui/option_table.h"
#include "driverui/ui_context.h"

namespace driverui {

class OptionModel;

// Owned by the general page's state: the page tag of the last commit, the page's window and the model.
class OptionModelHolder {
public:
    virtual ~OptionModelHolder() = default;

    LONG pageTag = 0;
    HWND window = nullptr;
    std::unique_ptr<OptionModel> model;
};

class OptionModel {
public:
    explicit OptionModel(UiContext* ctx);

    // Takes the present option values as the new snapshot.
    void Load();
    // Aims the model at `ctx` and takes a new snapshot.
    void Reload(UiContext* ctx);
    // TRUE when any option differs from the snapshot (the first difference ends the comparison).
    BOOL Compare() const;

    // 0 after (re)loading a holder with tag 0; else 1/2 (changed/unchanged) for another page's tag and
    // 4/8 for the same page's tag.
    static LONG Sync(OptionModelHolder* holder, LONG pageTag, UiContext* ctx);

private:
    std::array<SHORT, kOptionCount> values_{};
    std::array<BYTE*, kOptionCount> addresses_{};   // the live fields; the watermark option has none
    UiContext* context_ = nullptr;
    std::array<BYTE, sizeof(WatermarkData)> watermarkSnapshot_{};
    const OPTIONDEF* table_ = kOptionTable.data();
    LONG count_ = static_cast<LONG>(kOptionCount);
    const BYTE* watermark_ = nullptr;
};

}  // namespace driverui
