// "RichEdit20W" and "RICHEDIT50W": text with character formatting, streamed in as RTF or plain
// text, read back with the EX calls; links from HYPERLINK fields and, when asked, detected URLs
// report EN_LINK; change notifications only as the event mask asks.
#include <algorithm>

#include "base/errors.h"
#include "base/text.h"
#include "core/control_base.h"
#include "richedit_private.h"
#include "rtf_reader.h"
#include "ui/common_controls.h"
#include "ui/dialog.h"
#include "ui/input.h"

namespace ps::ui::detail {

namespace {

// A control that was never given a limit takes 32,767 typed characters, as the platform's does.
constexpr size_t kDefaultLimit = 32767;
// EM_STREAMIN asks its callback for this many bytes at a time.
constexpr LONG kStreamChunk = 4096;
// EM_GETTEXTLENGTHEX without its record answers E_INVALIDARG, an HRESULT.
constexpr LRESULT kInvalidArgument = static_cast<int32_t>(0x80070057);

// Covers [start, start + length) in UTF-16 units of the control's text, where a paragraph mark is
// one unit.
struct Range {
    size_t start = 0;
    size_t length = 0;
    std::u16string url;
};

// Positions count units of `text`, not of the CR LF form that callers may read. selStart and
// selEnd can be in either order, since EM_EXSETSEL stores 8 and 3 as given; code that needs a
// range takes their minimum and maximum. Runs must stay sorted by start, because layout draws them
// in sequence.
struct RichEdit {
    FontHolder font;
    std::u16string text;       // paragraphs end in '\r'
    std::vector<RtfRun> runs;  // cover the text, in order
    std::vector<Range> links;  // from HYPERLINK fields
    size_t selStart = 0;
    size_t selEnd = 0;
    // Only typeCharacter checks it; text set, streamed or replaced by the program may be longer.
    size_t limit = kDefaultLimit;
    DWORD eventMask = 0;
    bool autoUrl = false;
    // Empty means the system window colour, looked up at each paint so that it follows a change of
    // the system colours.
    std::optional<COLORREF> background;
    bool modified = false;
    DWORD options = 0;
};

// Called after the text and selection are final, as the parent may read them from its handler. The
// repaint is requested in any case; only the notifications depend on the mask, EN_UPDATE first.
void notify(HWND hwnd, const RichEdit& e)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    if (e.eventMask & ENM_UPDATE) notifyCommand(hwnd, EN_UPDATE);
    if (e.eventMask & ENM_CHANGE) notifyCommand(hwnd, EN_CHANGE);
}

// "a\rb" becomes "a\r\nb", four units for three, so a length measured on this form cannot be used
// as a position in the control.
std::u16string withCrLf(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out.push_back(c);
        if (c == u'\r') out.push_back(u'\n');
    }
    return out;
}

// Text from outside: CR LF and lone LF become the control's paragraph mark.
std::u16string paragraphs(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the CR of a pair so that the LF alone produces the mark: "a\r\nb" becomes "a\rb".
        // A lone CR is copied as it is.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        out.push_back(text[i] == u'\n' ? u'\r' : text[i]);
    }
    return out;
}

// Replaces [from, to) with plain text in the format of the character before it; runs and links
// after it move along.
void replaceRange(RichEdit& e, size_t from, size_t to, std::u16string_view with)
{
    // Positions past the end are pulled in and `to` cannot fall before `from`, so the subtraction
    // below cannot wrap.
    from = std::min(from, e.text.size());
    to = std::clamp(to, from, e.text.size());
    size_t removed = to - from;
    e.text.replace(from, removed, with);
    auto adjust = [&](size_t& start, size_t& length) {
        size_t end = start + length;
        // Maps an old position to the new text. Replacing [2, 5) with one character keeps 2, turns
        // 4 into 2 and 7 into 5. A range wholly inside the replaced part collapses to length zero
        // and is erased afterwards.
        auto moved = [&](size_t p) { return p <= from ? p : p >= to ? p - removed + with.size() : from; };
        start = moved(start);
        end = moved(end);
        length = end - start;
    };
    for (auto& link : e.links) adjust(link.start, link.length);
    std::erase_if(e.links, [](const Range& r) { return r.length == 0; });
    // Chosen before the runs are moved, while their starts still refer to the old text. The last
    // run starting before `from` wins; at position 0 there is no character before, so the first
    // run's format serves. Without runs it is the default format.
    RtfFormat format;
    for (auto& run : e.runs)
        if (run.start < from || (run.start == from && from == 0)) format = run.format;
    for (auto& run : e.runs) adjust(run.start, run.length);
    std::erase_if(e.runs, [](const RtfRun& r) { return r.length == 0; });
    if (!with.empty()) {
        auto at = std::find_if(e.runs.begin(), e.runs.end(), [&](const RtfRun& r) { return r.start >= from + with.size(); });
        // Grow the run that ends where the new text starts when it has the same format.
        if (at != e.runs.begin() && std::prev(at)->start + std::prev(at)->length == from && std::prev(at)->format == format)
            std::prev(at)->length += with.size();
        else
            e.runs.insert(at, RtfRun{from, with.size(), format});
    }
    // Leaves a caret after the new text, with no selection.
    e.selStart = e.selEnd = from + with.size();
}

// Puts a finished document in place of everything or of the selection. It neither notifies nor
// touches `modified`, which lets WM_NCCREATE use it before the parent should hear anything.
void setDocument(RichEdit& e, RtfDocument doc, bool selectionOnly)
{
    if (!selectionOnly) {
        e.text.clear();
        e.runs.clear();
        e.links.clear();
        e.selStart = e.selEnd = 0;
    }
    // After a full clear both ends are 0, so the same steps serve both cases: remove the
    // selection, insert at its start, move what follows, then add the document's runs and links
    // shifted by `from`.
    size_t from = std::min(e.selStart, e.selEnd);
    replaceRange(e, from, std::max(e.selStart, e.selEnd), u"");
    e.text.insert(from, doc.text);
    for (auto& run : e.runs)
        if (run.start >= from) run.start += doc.text.size();
    for (auto& link : e.links)
        if (link.start >= from) link.start += doc.text.size();
    for (auto& run : doc.runs) e.runs.push_back(RtfRun{run.start + from, run.length, run.format});
    for (auto& link : doc.links) e.links.push_back(Range{link.start + from, link.length, link.url});
    // The new runs were appended at the end, and layout needs them in text order.
    std::sort(e.runs.begin(), e.runs.end(), [](const RtfRun& a, const RtfRun& b) { return a.start < b.start; });
    e.selStart = e.selEnd = from + doc.text.size();
}

// One run in the default format covers the text. Empty text gets no run, in keeping with
// replaceRange, which drops runs of length zero.
RtfDocument plainDocument(std::u16string_view text)
{
    RtfDocument doc;
    doc.text = paragraphs(text);
    if (!doc.text.empty()) doc.runs.push_back(RtfRun{0, doc.text.size(), {}});
    return doc;
}

// Text given as bytes (WM_SETTEXT and EM_SETTEXTEX) that begins with "{\rtf" is read as RTF.
bool setText(HWND hwnd, RichEdit& e, std::u16string_view text, bool selectionOnly)
{
    // The signature "{\rtf" is five characters, so the first five are enough to decide and long
    // plain text is not converted for the test.
    std::string bytes = ps::to_utf8(text.substr(0, 5));
    if (looksLikeRtf(bytes)) {
        std::string all;
        all.reserve(text.size());
        // RTF is a byte format, so each unit becomes one byte again, and a character that does not
        // fit turns into '?'.
        for (char16_t c : text) all.push_back(c < 0x100 ? static_cast<char>(c) : '?');
        RtfRead read = readRtf(all);
        // Read completely before the control is touched, so a failed read leaves text, formatting
        // and selection as they were.
        if (read.error != RtfError::None) return false;
        setDocument(e, std::move(read.document), selectionOnly);
    } else {
        setDocument(e, plainDocument(text), selectionOnly);
    }
    e.modified = false;
    notify(hwnd, e);
    return true;
}

// Reads the whole stream from the caller's callback; its non-zero answer stops and is reported in
// dwError. Rich text that does not read is refused with ERROR_INVALID_DATA in dwError, the text kept.
LRESULT streamIn(HWND hwnd, RichEdit& e, WPARAM format, EDITSTREAM* stream)
{
    if (!stream || !stream->pfnCallback) return 0;
    stream->dwError = 0;
    std::string bytes;
    std::vector<BYTE> chunk(kStreamChunk);
    for (;;) {
        // Reset for each call, so a callback that succeeds without setting it ends the stream.
        LONG got = 0;
        DWORD answer = stream->pfnCallback(stream->dwCookie, chunk.data(), kStreamChunk, &got);
        // The loop ends but the function goes on: what arrived before the error is still put into
        // the control.
        if (answer) {
            stream->dwError = answer;
            break;
        }
        if (got <= 0) break;
        // Limits the count to the buffer's size in case the callback claims to have written more.
        bytes.append(reinterpret_cast<const char*>(chunk.data()), static_cast<size_t>(std::min(got, kStreamChunk)));
    }
    bool selection = (format & SFF_SELECTION) != 0;
    RtfDocument doc;
    if ((format & SF_RTF) && looksLikeRtf(bytes)) {
        RtfRead read = readRtf(bytes);
        if (read.error != RtfError::None) {
            stream->dwError = ERROR_INVALID_DATA;
            return 0;
        }
        doc = std::move(read.document);
    } else if (format & SF_UNICODE) {
        // Pairs of bytes, low byte first: AC 20 gives U+20AC. An odd last byte is dropped, so five
        // bytes give two units.
        std::u16string text(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        doc = plainDocument(text);
    } else {
        // Plain text, and rich text that turns out not to be RTF, is text in the ANSI code page.
        doc = plainDocument(ps::to_utf16(bytes));
    }
    // Taken before the document is moved away. It counts the control's characters: the four bytes
    // "a\r\nb" answer 3.
    size_t count = doc.text.size();
    setDocument(e, std::move(doc), selection);
    e.modified = false;
    notify(hwnd, e);
    return static_cast<LRESULT>(count);
}

std::string escapeRtf(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        // These three have a meaning in RTF and need a backslash to stand for themselves.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == u'\r') {
            out += "\\par\r\n";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
    }
    return out;
}

// Builds all the bytes first, then hands them out in pieces. The answer is the number of bytes the
// callback took, not characters.
LRESULT streamOut(const RichEdit& e, WPARAM format, EDITSTREAM* stream)
{
    if (!stream || !stream->pfnCallback) return 0;
    stream->dwError = 0;
    std::u16string text = e.text;
    if (format & SFF_SELECTION) text = text.substr(std::min(e.selStart, e.selEnd), std::max(e.selStart, e.selEnd) - std::min(e.selStart, e.selEnd));
    std::string bytes;
    if (format & SF_RTF) {
        bytes = "{\\rtf1\\ansi\\ansicpg1252\\deff0 " + escapeRtf(text) + "}";
    } else if (format & SF_UNICODE) {
        for (char16_t c : withCrLf(text)) {
            // Low byte first, matching what streamIn reads for SF_UNICODE.
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    } else {
        bytes = ps::to_utf8(withCrLf(text));
    }
    size_t at = 0;
    while (at < bytes.size()) {
        // At most one chunk per call: 10,000 bytes go out as 4096, 4096 and 1808 if the callback
        // takes all it is offered.
        LONG size = static_cast<LONG>(std::min<size_t>(bytes.size() - at, kStreamChunk));
        LONG taken = 0;
        // A copy, because the callback's parameter is a writable buffer.
        std::vector<BYTE> chunk(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at) + size);
        DWORD answer = stream->pfnCallback(stream->dwCookie, chunk.data(), size, &taken);
        if (answer) {
            stream->dwError = answer;
            break;
        }
        // A callback that takes nothing would otherwise be offered the same bytes forever. One
        // that takes part of a chunk gets the rest in the next call.
        if (taken <= 0) break;
        at += static_cast<size_t>(std::min(taken, size));
    }
    return static_cast<LRESULT>(at);
}

// The URLs in the text, when detection is on: a scheme or "www." up to the next space or bracket.
std::vector<Range> detectedUrls(const RichEdit& e)
{
    std::vector<Range> found;
    if (!e.autoUrl) return found;
    static constexpr std::u16string_view kStarts[] = {u"http://", u"https://", u"ftp://", u"mailto:", u"file:", u"www."};
    const std::u16string& t = e.text;
    for (size_t i = 0; i < t.size();) {
        bool boundary = i == 0 || t[i - 1] == u' ' || t[i - 1] == u'\r' || t[i - 1] == u'\t' || t[i - 1] == u'(' || t[i - 1] == u'<';
        auto start = std::find_if(std::begin(kStarts), std::end(kStarts), [&](std::u16string_view s) {
            return t.size() - i > s.size() && std::equal(s.begin(), s.end(), t.begin() + static_cast<std::ptrdiff_t>(i),
                                                          [](char16_t a, char16_t b) { return a == (b >= u'A' && b <= u'Z' ? b + 32 : b); });
        });
        if (!boundary || start == std::end(kStarts)) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < t.size() && t[end] != u' ' && t[end] != u'\r' && t[end] != u'\t' && t[end] != u'\v' && t[end] != u'>' &&
               t[end] != u')' && t[end] != u'"')
            ++end;
        found.push_back(Range{i, end - i, t.substr(i, end - i)});
        // The prefixes contain none of the stopping characters, so `end` is past `i` and the loop
        // moves on.
        i = end;
    }
    return found;
}

// Detected URLs are found afresh at each call, so they need no upkeep when the text changes.
// HYPERLINK fields come first, and linkEvent takes the first match, so a field wins over a URL
// detected in its text.
std::vector<Range> allLinks(const RichEdit& e)
{
    std::vector<Range> links = e.links;
    auto urls = detectedUrls(e);
    links.insert(links.end(), urls.begin(), urls.end());
    return links;
}

// ---- Layout: lines broken at paragraph marks and, in a multi-line control, between words.

struct Piece {
    // A stretch of text drawn with one font on one line. `rect` is in client coordinates.
    size_t start;
    size_t length;
    RECT rect;
    // An index into the control's runs, good only until they change; pieces are therefore made for
    // each use and not kept.
    size_t run;
    bool link;
};

// Creates a new font for each call, and the caller must delete it once it is no longer selected in
// a DC. The control's own font is the base, and the format overrides only what it specifies.
HFONT fontFor(const RichEdit& e, const RtfFormat& f, bool link)
{
    LOGFONTW lf{};
    if (!e.font.font || !GetObjectW(e.font.font, sizeof lf, &lf)) GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    if (!f.face.empty()) {
        size_t n = std::min<size_t>(f.face.size(), LF_FACESIZE - 1);
        std::copy_n(f.face.begin(), n, lf.lfFaceName);
        lf.lfFaceName[n] = 0;
    }
    // Half points to pixels at 96 dpi, rounded: 19 half points give (1824 + 72) / 144 = 13. The
    // minus sign asks for character height, not cell height.
    if (f.halfPoints > 0) lf.lfHeight = -(f.halfPoints * 96 + 72) / 144;
    if (f.bold) lf.lfWeight = FW_BOLD;
    if (f.italic) lf.lfItalic = TRUE;
    if (f.underline || link) lf.lfUnderline = TRUE;
    return CreateFontIndirectW(&lf);
}

// Turns the runs into positioned pieces, which paint draws and positionAt searches, so clicks land
// on what is seen. Empty lines take up height but have no piece. The DC gets its own font back at
// the end.
std::vector<Piece> layout(HWND hwnd, const RichEdit& e, HDC dc)
{
    std::vector<Piece> pieces;
    RECT client;
    GetClientRect(hwnd, &client);
    // Text starts 2 pixels in, and as much is kept free on the right. At least 1 keeps the width
    // positive in a tiny window.
    int width = std::max<int>(client.right - 4, 1);
    bool wrap = (styleOf(hwnd) & ES_MULTILINE) && !(styleOf(hwnd) & ES_AUTOHSCROLL);
    auto links = allLinks(e);
    auto inLink = [&](size_t p) {
        return std::any_of(links.begin(), links.end(), [&](const Range& r) { return p >= r.start && p < r.start + r.length; });
    };
    int x = 0, y = 0, lineHeight = 0;
    HGDIOBJ old = e.font.select(dc);
    TEXTMETRICW base{};
    GetTextMetricsW(dc, &base);
    auto newLine = [&] {
        // Pieces of the line share its height, so a larger font pushes the line down as a whole.
        y += lineHeight ? lineHeight : base.tmHeight;
        x = 0;
        lineHeight = 0;
    };
    for (size_t r = 0; r < e.runs.size(); ++r) {
        const RtfRun& run = e.runs[r];
        // Cut at the end of the text, so a run reaching too far cannot cause a read past it.
        size_t i = run.start, end = std::min(run.start + run.length, e.text.size());
        while (i < end) {
            char16_t c = e.text[i];
            if (c == u'\r' || c == u'\v') {
                // A line without text has no height yet and takes that of the control's font.
                if (!lineHeight) lineHeight = base.tmHeight;
                newLine();
                ++i;
                continue;
            }
            bool link = inLink(i);
            // A word (with its trailing spaces) of one link state.
            size_t stop = i;
            // Stops just after a space, so "to be" gives "to " and "be" and a line can break
            // between them. The test for `stop == i` takes at least one character, even a space,
            // so the outer loop advances.
            while (stop < end && e.text[stop] != u'\r' && e.text[stop] != u'\v' && inLink(stop) == link &&
                   (stop == i || e.text[stop - 1] != u' '))
                ++stop;
            HFONT font = fontFor(e, run.format, link);
            SelectObject(dc, font);
            SIZE size{};
            GetTextExtentPoint32W(dc, e.text.data() + i, static_cast<int>(stop - i), &size);
            TEXTMETRICW tm{};
            GetTextMetricsW(dc, &tm);
            // Selecting the old font hands back the one just measured with, which can be deleted
            // only when it is out of the DC.
            DeleteObject(SelectObject(dc, old));
            // With x at 0 the word stays even if it is too wide, since a new line would give it no
            // more room.
            if (wrap && x > 0 && x + size.cx > width) newLine();
            // Must follow the possible line break, which resets the height, so the word counts for
            // the line it is on.
            lineHeight = std::max<int>(lineHeight, tm.tmHeight);
            pieces.push_back(Piece{i, stop - i, RECT{2 + x, y, 2 + x + size.cx, y + tm.tmHeight}, r, link});
            x += size.cx;
            i = stop;
        }
    }
    SelectObject(dc, old);
    return pieces;
}

// Empty when the point is on no piece: beyond a line's end, on an empty line or below the text.
// The layout is computed anew for each call.
std::optional<size_t> positionAt(HWND hwnd, const RichEdit& e, POINT p)
{
    HDC dc = GetDC(hwnd);
    auto pieces = layout(hwnd, e, dc);
    ReleaseDC(hwnd, dc);
    for (auto& piece : pieces)
        if (p.x >= piece.rect.left && p.x < piece.rect.right && p.y >= piece.rect.top && p.y < piece.rect.bottom) {
            // Within the piece, by proportion: close enough for where a click lands.
            LONG w = std::max<LONG>(piece.rect.right - piece.rect.left, 1);
            // In a piece of 5 characters and 50 pixels, a point 23 pixels in gives 23 * 5 / 50 =
            // 2, the third character.
            return piece.start + std::min(piece.length - 1, static_cast<size_t>((p.x - piece.rect.left) * static_cast<LONG>(piece.length) / w));
        }
    return std::nullopt;
}

void paint(HWND hwnd, RichEdit& e)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(hwnd, &r);
    // Filled here because WM_ERASEBKGND erases nothing.
    HBRUSH brush = CreateSolidBrush(e.background ? *e.background : GetSysColor(COLOR_WINDOW));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = e.font.select(dc);
    bool enabled = IsWindowEnabled(hwnd);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    for (auto& piece : layout(hwnd, e, dc)) {
        // Tops do not decrease from piece to piece, so all the rest is below the window too.
        if (piece.rect.top >= r.bottom) break;
        const RtfFormat& f = e.runs[piece.run].format;
        HFONT font = fontFor(e, f, piece.link);
        SelectObject(dc, font);
        // A disabled control is grey throughout; otherwise the link colour overrides a colour
        // given in the text.
        COLORREF colour = !enabled ? GetSysColor(COLOR_GRAYTEXT)
                          : piece.link ? GetSysColor(COLOR_HOTLIGHT)
                          : f.colour ? static_cast<COLORREF>(*f.colour)
                                     : GetSysColor(COLOR_WINDOWTEXT);
        SetTextColor(dc, colour);
        TextOutW(dc, piece.rect.left, piece.rect.top, e.text.data() + piece.start, static_cast<int>(piece.length));
        // The font has to leave the DC before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(font);
    }
    if (styleOf(hwnd) & WS_BORDER) FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

// EN_LINK for a mouse message over a link; true when the parent answered non-zero, which keeps the
// control from handling the message itself.
bool linkEvent(HWND hwnd, const RichEdit& e, UINT message, WPARAM wParam, LPARAM lParam, POINT p)
{
    // Tested first, because finding the position lays out the whole text, and this runs for each
    // mouse move.
    if (!(e.eventMask & ENM_LINK)) return false;
    auto at = positionAt(hwnd, e, p);
    if (!at) return false;
    for (auto& link : allLinks(e)) {
        if (*at < link.start || *at >= link.start + link.length) continue;
        ENLINK n{};
        n.msg = message;
        n.wParam = wParam;
        n.lParam = lParam;
        n.chrg = CHARRANGE{static_cast<LONG>(link.start), static_cast<LONG>(link.start + link.length)};
        // The first link containing the position decides, and its range goes along so that the
        // parent can fetch the text with EM_GETTEXTRANGE.
        return notifyParent(hwnd, EN_LINK, n) != 0;
    }
    return false;
}

// `size` counts the terminator and the answer does not: a buffer of 5 takes at most 4 characters.
LRESULT copyOut(std::u16string_view text, WPARAM size, LPWSTR buffer)
{
    if (!buffer || size == 0) return 0;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<LRESULT>(n);
}

// A view into the control's text, good until the text next changes.
std::u16string_view selection(const RichEdit& e)
{
    size_t from = std::min(e.selStart, e.selEnd), to = std::max(e.selStart, e.selEnd);
    return std::u16string_view(e.text).substr(std::min(from, e.text.size()), to - from);
}

void typeCharacter(HWND hwnd, RichEdit& e, WCHAR c)
{
    if (styleOf(hwnd) & ES_READONLY) {
        MessageBeep(0);
        return;
    }
    std::u16string with;
    if (c == VK_BACK) {
        // Without a selection the one before the caret is selected, and the common replacement
        // below then deletes it.
        if (e.selStart == e.selEnd && e.selStart > 0) e.selStart--;
    } else if (c == u'\r' || c == u'\n') {
        // A single-line control ignores Return.
        if (!(styleOf(hwnd) & ES_MULTILINE)) return;
        with = u"\r";
    } else if (c >= 0x20 || c == u'\t') {
        // The selection is about to be replaced, so it does not count: at a limit of 10 with 10
        // characters, typing is refused, but with one of them selected 10 - 1 + 1 = 10 is allowed.
        if (e.text.size() - selection(e).size() + 1 > e.limit) {
            notifyCommand(hwnd, EN_MAXTEXT);
            return;
        }
        with.assign(1, c);
    } else {
        return;
    }
    replaceRange(e, std::min(e.selStart, e.selEnd), std::max(e.selStart, e.selEnd), with);
    e.modified = true;
    notify(hwnd, e);
}

LRESULT handle(HWND hwnd, RichEdit& e, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // As in the other controls, the font helper sees the message before the switch does.
    if (e.font.handle(message, wParam, result, hwnd, lParam)) return result;
    switch (message) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The name may be a resource number in place of a pointer and must not be read as text
        // then. The initial text is taken as plain and sends no notification.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) setDocument(e, plainDocument(cs->lpszName), false);
        return TRUE;
    }
    case WM_SETTEXT: return setText(hwnd, e, lParam ? std::u16string_view(reinterpret_cast<LPCWSTR>(lParam)) : u"", false) ? TRUE : FALSE;
    case WM_GETTEXT: return copyOut(withCrLf(e.text), wParam, reinterpret_cast<LPWSTR>(lParam));
    // Measured in the CR LF form that WM_GETTEXT copies, so a buffer of this size plus one is
    // enough.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(withCrLf(e.text).size());
    case EM_STREAMIN: return streamIn(hwnd, e, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT: return streamOut(e, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_SETTEXTEX: {
        auto* how = reinterpret_cast<const SETTEXTEX*>(wParam);
        if (!how) return 0;
        // The code page tells what lParam points to: UTF-16 for CP_UNICODE, bytes otherwise.
        std::u16string text = !lParam ? std::u16string()
                              : how->codepage == CP_UNICODE ? std::u16string(reinterpret_cast<LPCWSTR>(lParam))
                                                            : ps::to_utf16(reinterpret_cast<const char*>(lParam));
        return setText(hwnd, e, text, (how->flags & ST_SELECTION) != 0) ? 1 : 0;
    }
    case EM_GETTEXTEX: {
        auto* how = reinterpret_cast<const GETTEXTEX*>(wParam);
        if (!how || !lParam || how->cb == 0) return 0;
        std::u16string text(how->flags & GT_SELECTION ? selection(e) : std::u16string_view(e.text));
        if (how->flags & GT_USECRLF) text = withCrLf(text);
        // cb is in bytes while copyOut wants characters, hence the division.
        if (how->codepage == CP_UNICODE) return copyOut(text, how->cb / sizeof(WCHAR), reinterpret_cast<LPWSTR>(lParam));
        // Bytes in the ANSI code page (UTF-8 here), cut at a whole character.
        std::string bytes = ps::to_utf8(text);
        // One byte is kept for the terminator, then the cut moves back while it would fall on a
        // UTF-8 continuation byte. The three bytes 61 C3 A9 with a cb of 3 start at 2, which is
        // inside the second character, and end up at 1.
        size_t n = std::min<size_t>(bytes.size(), how->cb - 1);
        while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
        std::copy_n(bytes.begin(), n, reinterpret_cast<char*>(lParam));
        reinterpret_cast<char*>(lParam)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case EM_GETTEXTLENGTHEX: {
        auto* how = reinterpret_cast<const GETTEXTLENGTHEX*>(wParam);
        if (!how) return kInvalidArgument;
        std::u16string text = (how->flags & GTL_USECRLF) ? withCrLf(e.text) : e.text;
        // Without GTL_NUMBYTES the answer is in characters; with it, in bytes of the requested
        // code page. The terminator is not included in either.
        if ((how->flags & GTL_NUMBYTES) && how->codepage != CP_UNICODE) return static_cast<LRESULT>(ps::to_utf8(text).size());
        if ((how->flags & GTL_NUMBYTES) && how->codepage == CP_UNICODE) return static_cast<LRESULT>(text.size() * 2);
        return static_cast<LRESULT>(text.size());
    }
    case EM_GETTEXTRANGE: {
        auto* range = reinterpret_cast<TEXTRANGEW*>(lParam);
        if (!range || !range->lpstrText) return 0;
        // Both ends are brought into the text and the end cannot precede the start; a negative end
        // means the end of the text. The caller's buffer must hold the range plus a terminator, as
        // no size is passed.
        auto from = static_cast<size_t>(std::clamp<LONG>(range->chrg.cpMin, 0, static_cast<LONG>(e.text.size())));
        size_t to = range->chrg.cpMax < 0 ? e.text.size() : std::clamp<size_t>(static_cast<size_t>(range->chrg.cpMax), from, e.text.size());
        std::copy(e.text.begin() + static_cast<std::ptrdiff_t>(from), e.text.begin() + static_cast<std::ptrdiff_t>(to), range->lpstrText);
        range->lpstrText[to - from] = 0;
        return static_cast<LRESULT>(to - from);
    }
    case EM_SETREADONLY:
        // The state lives in the window style and nowhere else; typing and the Delete key test it
        // there.
        SetWindowLongPtrW(hwnd, GWL_STYLE, wParam ? (styleOf(hwnd) | ES_READONLY) : (styleOf(hwnd) & ~ES_READONLY));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case EM_SETEVENTMASK: {
        DWORD old = e.eventMask;
        e.eventMask = static_cast<DWORD>(lParam);
        return old;
    }
    case EM_GETEVENTMASK: return e.eventMask;
    case EM_SETBKGNDCOLOR: {
        COLORREF old = e.background ? *e.background : GetSysColor(COLOR_WINDOW);
        // A non-zero wParam goes back to the system colour and lParam is ignored.
        if (wParam) e.background.reset();
        else e.background = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case EM_AUTOURLDETECT:
        e.autoUrl = (wParam & AURL_ENABLEURL) != 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case EM_GETAUTOURLDETECT: return e.autoUrl ? TRUE : FALSE;
    case EM_EXGETSEL: {
        auto* range = reinterpret_cast<CHARRANGE*>(lParam);
        if (range) *range = CHARRANGE{static_cast<LONG>(std::min(e.selStart, e.selEnd)), static_cast<LONG>(std::max(e.selStart, e.selEnd))};
        return 0;
    }
    case EM_EXSETSEL:
    case EM_SETSEL: {
        LONG from = 0, to = 0;
        if (message == EM_EXSETSEL) {
            auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
            if (!range) return 0;
            from = range->cpMin;
            to = range->cpMax;
        } else {
            from = static_cast<LONG>(wParam);
            to = static_cast<LONG>(lParam);
        }
        // (0, -1) selects everything; a negative start leaves no selection at the end of the old one.
        if (from < 0) {
            e.selStart = e.selEnd = std::max(e.selStart, e.selEnd);
        } else {
            // The ends are limited to the text but not put in order.
            e.selStart = std::min<size_t>(static_cast<size_t>(from), e.text.size());
            e.selEnd = to < 0 ? e.text.size() : std::min<size_t>(static_cast<size_t>(to), e.text.size());
        }
        // Sent for selections made by message, once the new one is stored, whether or not it
        // differs from the old.
        if (e.eventMask & ENM_SELCHANGE) {
            SELCHANGE n{};
            n.chrg = CHARRANGE{static_cast<LONG>(std::min(e.selStart, e.selEnd)), static_cast<LONG>(std::max(e.selStart, e.selEnd))};
            notifyParent(hwnd, EN_SELCHANGE, n);
        }
        return static_cast<LRESULT>(std::max(e.selStart, e.selEnd));
    }
    case EM_GETSEL: {
        auto from = static_cast<DWORD>(std::min(e.selStart, e.selEnd)), to = static_cast<DWORD>(std::max(e.selStart, e.selEnd));
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
        // Each half of the result has 16 bits, so a position of 70000 is reported as 65535; the
        // pointers receive the full values.
        return MAKELONG(static_cast<WORD>(std::min<DWORD>(from, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(to, 0xFFFF)));
    }
    case EM_REPLACESEL:
        // The program's own replacement: neither the limit nor the read-only style is checked, but
        // it marks the text modified and notifies like typing.
        replaceRange(e, std::min(e.selStart, e.selEnd), std::max(e.selStart, e.selEnd),
                     paragraphs(lParam ? std::u16string_view(reinterpret_cast<LPCWSTR>(lParam)) : u""));
        e.modified = true;
        notify(hwnd, e);
        return 0;
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: {
        WPARAM value = message == EM_LIMITTEXT ? wParam : static_cast<WPARAM>(lParam);
        // The two messages carry the value in different parameters, and zero selects a default
        // that also differs between them.
        e.limit = value ? static_cast<size_t>(value) : (message == EM_LIMITTEXT ? 0x7FFFFFFE : 65536);
        return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e.limit);
    // Paragraph marks plus one: empty text answers 1 and "a\rb" answers 2.
    case EM_GETLINECOUNT: return static_cast<LRESULT>(std::count(e.text.begin(), e.text.end(), u'\r') + 1);
    case EM_GETMODIFY: return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY: e.modified = wParam != 0; return 0;
    case EM_CANUNDO: return FALSE;
    case EM_SETOPTIONS: {
        // wParam: ECOOP_SET 1, ECOOP_OR 2, ECOOP_AND 3, ECOOP_XOR 4.
        auto value = static_cast<DWORD>(lParam);
        switch (wParam) {
        case 1: e.options = value; break;
        case 2: e.options |= value; break;
        case 3: e.options &= value; break;
        case 4: e.options ^= value; break;
        default: break;
        }
        // The answer is the new set of options, not the previous one.
        return e.options;
    }
    case EM_GETOPTIONS: return e.options;
    case EM_SETTARGETDEVICE:
    case EM_HIDESELECTION:
    case EM_SCROLLCARET: return TRUE;
    case EM_SETCHARFORMAT: return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL: return 0;
    case WM_CHAR: typeCharacter(hwnd, e, static_cast<WCHAR>(wParam)); return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        // Arrows drop the selection and move from its stored end. Positions are unsigned, so 0 has
        // to be caught before subtracting.
        case VK_LEFT: e.selStart = e.selEnd = e.selEnd ? e.selEnd - 1 : 0; return 0;
        case VK_RIGHT: e.selStart = e.selEnd = std::min(e.selEnd + 1, e.text.size()); return 0;
        case VK_HOME: e.selStart = e.selEnd = 0; return 0;
        case VK_END: e.selStart = e.selEnd = e.text.size(); return 0;
        case VK_DELETE:
            if (styleOf(hwnd) & ES_READONLY) return 0;
            // Without a selection the character after the caret is selected first, the mirror
            // image of Backspace.
            if (e.selStart == e.selEnd && e.selEnd < e.text.size()) e.selEnd++;
            replaceRange(e, std::min(e.selStart, e.selEnd), std::max(e.selStart, e.selEnd), u"");
            e.modified = true;
            notify(hwnd, e);
            return 0;
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // A parent that answers non-zero has dealt with the click, so the focus and the caret stay
        // where they are.
        if (linkEvent(hwnd, e, message, wParam, lParam, p)) return 0;
        if (message == WM_LBUTTONDOWN) {
            SetFocus(hwnd);
            // A click beside the text leaves the caret and selection unchanged.
            if (auto at = positionAt(hwnd, e, p)) e.selStart = e.selEnd = *at;
        }
        return 0;
    }
    case WM_SETCURSOR: {
        // The lParam of WM_SETCURSOR holds a hit-test code, not a position, so the pointer is
        // asked for and converted. TRUE keeps the cursor the parent chose for a link.
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        if (linkEvent(hwnd, e, message, wParam, lParam, p)) return TRUE;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        auto* msg = reinterpret_cast<const MSG*>(lParam);
        // Return is claimed only by a multi-line control with ES_WANTRETURN; in any other it stays
        // with the dialog for its default button.
        if ((styleOf(hwnd) & ES_MULTILINE) && (styleOf(hwnd) & ES_WANTRETURN) && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS: notifyCommand(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: notifyCommand(hwnd, EN_KILLFOCUS); return 0;
    // The text colour depends on whether the window is enabled, so the change has to be repainted.
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_PAINT: paint(hwnd, e); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

// Works like the list controls' procedures: controlProc supplies the RichEdit state that handle
// works on.
LRESULT richEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc<RichEdit, handle>(hwnd, message, wParam, lParam);
}

}  // namespace ps::ui::detail
