// Favourite settings: named copies of the whole settings record in the user's settings file, shown in
// the general page's box 1009 with Save (1181), Delete (1182) and Defaults (1064).
#pragma once

#include <vector>

#include "base/types.h"
#include "driverui/general_page.h"
#include "driverui/settings_record.h"

namespace driverui {

// At page initialisation, before the controls are bound: the default favourite stored when missing,
// and the favourite an incoming record names stored again when it is a name the store can take.
void FavouritesBootstrap(GeneralPageState* state, UiContext* ctx);
void FillFavouritesList(GeneralPageState* state);
void ApplyFavourite(GeneralPageState* state);
void SaveFavourite(GeneralPageState* state);
void DeleteFavourite(GeneralPageState* state);
void RestoreDefaultSettings(GeneralPageState* state);
// WM_COMMAND of the box with its notification code.
void OnFavouritesBox(GeneralPageState* state, UINT code);

// The stored custom papers in store order, at most 16; the stored watermarks in store order.
std::vector<CUSTOMPAPER> ListCustomPapers();
std::vector<WatermarkData> ListStoredWatermarks();

}  // namespace driverui
