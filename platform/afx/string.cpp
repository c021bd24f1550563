// CString and CStringA: formatting through the platform's formatter, resource strings, and the
// searching and trimming the dialogs use.
#include "afx/string.h"

#include <cstdarg>

#include "afx/app.h"
#include "base/case_map.h"
#include "base/format.h"
#include "base/text.h"
#include "module/resources.h"

namespace {

bool isBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// Turns a signed position into one inside the text: for size 5, -2 gives 0, 3 stays 3 and 9 gives
// 5. This keeps substr, insert and erase from throwing.
size_t clampIndex(int i, size_t size) { return i < 0 ? 0 : std::min(static_cast<size_t>(i), size); }

}  // namespace

void CString::Format(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    // The text is complete before it is assigned, so an argument may point into this same string.
    s_ = ps::vformat(format, args);
    va_end(args);
}

void CString::AppendFormat(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    s_ += ps::vformat(format, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id)
{
    const WCHAR* text = nullptr;
    // With a length of 0, LoadStringW stores a pointer to the resource itself and returns its
    // length. That text need not end in a zero, so the length must be used.
    int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || !text) {
        // A missing string empties the object, so no earlier text is taken for the loaded one.
        s_.clear();
        return FALSE;
    }
    s_.assign(text, static_cast<size_t>(length));
    return TRUE;
}

CString CString::Left(int count) const { return CString(s_.substr(0, clampIndex(count, s_.size()))); }
CString CString::Mid(int first) const { return CString(s_.substr(clampIndex(first, s_.size()))); }
// The count is limited to what follows first: on "abcdef", Mid(4, 10) starts at 4 and returns the
// 2 characters "ef".
CString CString::Mid(int first, int count) const
{
    size_t from = clampIndex(first, s_.size());
    return CString(s_.substr(from, clampIndex(count, s_.size() - from)));
}
CString CString::Right(int count) const
{
    size_t n = clampIndex(count, s_.size());
    return CString(s_.substr(s_.size() - n));
}

int CString::Find(WCHAR c, int start) const
{
    // A start equal to the length is allowed and finds nothing; beyond it or below 0 the answer is
    // -1 as well.
    if (start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
    size_t at = s_.find(c, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

// An empty sub is found at start itself, unlike in Replace, which refuses one.
int CString::Find(const WCHAR* sub, int start) const
{
    if (!sub || start < 0 || static_cast<size_t>(start) > s_.size()) return -1;
    size_t at = s_.find(sub, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(WCHAR c) const
{
    size_t at = s_.rfind(c);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(WCHAR from, WCHAR to)
{
    int count = 0;
    for (auto& c : s_)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

int CString::Replace(const WCHAR* from, const WCHAR* to)
{
    std::u16string_view f = ps::wview(from), t = ps::wview(to);
    // An empty search text would match at every position and the loop would not end properly.
    if (f.empty()) return 0;
    int count = 0;
    // The search goes on behind the inserted text, so it may contain the search text: replacing
    // "a" by "aa" in "aba" gives "aabaa" and returns 2.
    for (size_t at = s_.find(f); at != std::u16string::npos; at = s_.find(f, at + t.size())) {
        s_.replace(at, f.size(), t);
        ++count;
    }
    return count;
}

int CString::Remove(WCHAR c) { return static_cast<int>(std::erase(s_, c)); }

// An index past the end appends and a negative one inserts at the front. The result is the new
// length.
int CString::Insert(int index, const WCHAR* text)
{
    s_.insert(clampIndex(index, s_.size()), ps::wview(text));
    return GetLength();
}

// Index and count are limited as in Mid, so a count that is too large deletes up to the end.
// Returns the new length.
int CString::Delete(int index, int count)
{
    size_t from = clampIndex(index, s_.size());
    s_.erase(from, clampIndex(count, s_.size() - from));
    return GetLength();
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < s_.size() && isBlank(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    while (!s_.empty() && isBlank(s_.back())) s_.pop_back();
    return *this;
}

// Trimming the right end first leaves fewer characters to move when the front is erased.
CString& CString::Trim() { return TrimRight().TrimLeft(); }

CString& CString::Trim(WCHAR c)
{
    while (!s_.empty() && s_.back() == c) s_.pop_back();
    size_t i = 0;
    while (i < s_.size() && s_[i] == c) ++i;
    s_.erase(0, i);
    return *this;
}

CString& CString::MakeUpper()
{
    s_ = ps::upperCase(s_);
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& c : s_)
        if (c < 0x80 && c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    // Beyond ASCII, lower case is what upper-casing maps back from: rare in our texts; left as is.
    return *this;
}

int CString::Compare(const WCHAR* other) const
{
    int r = s_.compare(ps::wview(other));
    // Reduces the result to -1, 0 or 1. The order is by code unit and so depends on case.
    return (r > 0) - (r < 0);
}

int CString::CompareNoCase(const WCHAR* other) const { return ps::compareNoCase(s_, ps::wview(other)); }

// Call it with start at 0 and repeat until start is -1; that, not an empty result, marks the end.
// On "a,,b" with a comma it returns "a" with start 2, then "b" with start 5, then an empty text
// with -1. Empty fields are skipped.
CString CString::Tokenize(const WCHAR* delimiters, int& start) const
{
    std::u16string_view d = ps::wview(delimiters);
    if (start < 0) return CString();
    size_t from = s_.find_first_not_of(d, static_cast<size_t>(start));
    if (from == std::u16string::npos || static_cast<size_t>(start) >= s_.size()) {
        start = -1;
        return CString();
    }
    size_t end = s_.find_first_of(d, from);
    if (end == std::u16string::npos) end = s_.size();
    // Steps over the delimiter. For the last token this lands one past the length, which the next
    // call answers with -1.
    start = static_cast<int>(std::min(end + 1, s_.size() + 1));
    return CString(s_.substr(from, end - from));
}

// Grows the text to minLength and does not shrink it; the added places count as text until
// ReleaseBuffer cuts them off. The pointer holds until the string next changes.
WCHAR* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength));
    return s_.data();
}

WCHAR* CString::GetBufferSetLength(int length)
{
    s_.resize(static_cast<size_t>(std::max(length, 0)));
    return s_.data();
}

// A negative length cuts at the first zero: after GetBuffer(260) and writing "abc" the length is 3
// again. A given length can shorten the text but not extend it.
void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        size_t nul = s_.find(u'\0');
        if (nul != std::u16string::npos) s_.resize(nul);
    } else {
        s_.resize(std::min(static_cast<size_t>(newLength), s_.size()));
    }
}

// The narrow text is UTF-8, so its length can exceed the wide one: "é" is one unit there and two
// bytes here.
CStringA::CStringA(const CString& wide) : s_(ps::to_utf8(wide.str())) {}

CStringA::operator CString() const { return CString(ps::to_utf16(s_)); }

void CStringA::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    s_ = ps::vformat(format, args);
    va_end(args);
}
