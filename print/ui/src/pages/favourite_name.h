// The general page and the favourites both read and write the settings' favourite name and the text
// of the favourites box; these are the one home of those small accesses.
#pragma once

#include <iterator>
#include <string>
#include <string_view>

#include "driverui/ui_context.h"
#include "ui/window.h"
#include "wide_text.h"

namespace driverui {

// "FavoriteName" of the context's settings, up to its terminator.
inline std::u16string favouriteName(const UiContext* ctx)
{
    return std::u16string(fieldText(ctx->settings.dmPrivate.FavoriteName, std::size(ctx->settings.dmPrivate.FavoriteName)));
}

// "FavoriteName" := the first `limit` characters of `name`.
inline void setFavouriteName(UiContext* ctx, std::u16string_view name, size_t limit)
{
    copyWide(ctx->settings.dmPrivate.FavoriteName, std::size(ctx->settings.dmPrivate.FavoriteName), name.substr(0, limit));
}

// A box's text, at most 255 characters.
inline std::u16string boxText(HWND box)
{
    WCHAR text[256] = {};
    GetWindowTextW(box, text, 256);
    return text;
}

}  // namespace driverui
