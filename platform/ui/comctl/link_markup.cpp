// Reading a link control's markup.
#include "link_markup.h"

#include "base/case_map.h"

namespace ps::ui::detail {

namespace {

// Turns link markup into the text to show and a list of links that point into it by start and
// length. The parser copies ordinary characters one by one; at an opening tag it has the
// attributes read first, then takes everything up to the closing tag as the link's text. If the
// attributes can't be read to the end of the tag, the "<" is copied as text and scanning goes on
// just after it, so bad markup stays visible.
bool startsWithNoCase(std::u16string_view text, size_t at, std::u16string_view prefix)
{
    // The position must not lie beyond the text, since the unsigned subtraction would wrap.
    return text.size() - at >= prefix.size() && ps::equalNoCase(text.substr(at, prefix.size()), prefix);
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Reads the attributes of an opening tag from just after "<a" to its ">"; the position after the
// tag, or npos when the tag does not close.
size_t readAttributes(std::u16string_view s, size_t at, LinkMarkup::Item& item)
{
    while (at < s.size()) {
        while (at < s.size() && isSpace(s[at])) ++at;
        if (at >= s.size()) break;
        if (s[at] == u'>') return at + 1;
        size_t nameStart = at;
        while (at < s.size() && !isSpace(s[at]) && s[at] != u'=' && s[at] != u'>') ++at;
        std::u16string_view name = s.substr(nameStart, at - nameStart);
        while (at < s.size() && isSpace(s[at])) ++at;
        std::u16string value;
        if (at < s.size() && s[at] == u'=') {
            ++at;
            while (at < s.size() && isSpace(s[at])) ++at;
            if (at < s.size() && (s[at] == u'"' || s[at] == u'\'')) {
                // Inside quotes a space or ">" is part of the value; the same kind of quote must
                // close it, or the whole tag is rejected.
                char16_t quote = s[at++];
                size_t end = s.find(quote, at);
                if (end == std::u16string_view::npos) return std::u16string_view::npos;
                value = s.substr(at, end - at);
                at = end + 1;
            } else {
                // An unquoted value ends at white space or at ">", which is left for the outer
                // loop to see.
                size_t start = at;
                while (at < s.size() && !isSpace(s[at]) && s[at] != u'>') ++at;
                value = s.substr(start, at - start);
            }
        }
        // Other attributes are read and dropped. A repeated href or id replaces the earlier one.
        if (ps::equalNoCase(name, u"href")) item.url = std::move(value);
        else if (ps::equalNoCase(name, u"id")) item.id = std::move(value);
        if (name.empty()) ++at;  // a stray character: step over it
    }
    return std::u16string_view::npos;
}

}  // namespace

LinkMarkup parseLinkMarkup(std::u16string_view s)
{
    LinkMarkup out;
    size_t at = 0;
    while (at < s.size()) {
        // The character after "<a" must be white space or ">", so a tag such as "<abbr>" stays
        // text.
        if (s[at] == u'<' && startsWithNoCase(s, at, u"<a") && at + 2 < s.size() && (isSpace(s[at + 2]) || s[at + 2] == u'>')) {
            LinkMarkup::Item item;
            size_t body = readAttributes(s, at + 2, item);
            if (body != std::u16string_view::npos) {
                size_t close = body;
                while (close < s.size() && !startsWithNoCase(s, close, u"</a>")) ++close;
                // Positions count in the output, not in the markup: 'Go <a href="u">here</a>!'
                // gives "Go here!" with a link at 3 of length 4. Other tags inside the link stay
                // in its text.
                item.start = out.text.size();
                out.text.append(s.substr(body, close - body));
                item.length = out.text.size() - item.start;
                out.links.push_back(std::move(item));
                at = close < s.size() ? close + 4 : s.size();
                continue;
            }
        }
        out.text.push_back(s[at++]);
    }
    return out;
}

}  // namespace ps::ui::detail
