// The markup of a link control's text: <a href="URL" id="ID">text</a> parts become links, the rest
// is shown as it stands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ps::ui::detail {

struct LinkMarkup {
    struct Item {
        size_t start = 0;   // in `text`
        size_t length = 0;
        std::u16string id;
        std::u16string url;
    };
    std::u16string text;  // what is shown, tags removed
    std::vector<Item> links;
};

// Never fails: a "<" that opens no tag is text, and a link left open runs to the end.
LinkMarkup parseLinkMarkup(std::u16string_view markup);

}  // namespace ps::ui::detail
