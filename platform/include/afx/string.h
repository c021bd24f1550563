// CString (UTF-16) and CStringA (UTF-8): the class layer's strings over std::basic_string.
#pragma once

#include <algorithm>
#include <compare>
#include <functional>
#include <string>
#include <string_view>

#include "base/types.h"

// Holds UTF-16 text in a std::u16string behind the class layer's string interface, with CStringA
// doing the same for UTF-8 in a std::string. Null text pointers given to the inline constructors,
// assignment, appends and comparison count as empty text. Wide text becomes narrow only through an
// explicit constructor, while the way back is an implicit conversion. Pointers handed out by
// GetString and the pointer conversions refer to the object's own storage, so they last only until
// the string changes or is destroyed.
class CString {
public:
    CString() = default;
    // Copies up to the first NUL; the view and std::u16string constructors below keep embedded
    // NULs, since they carry a length.
    CString(const WCHAR* text) : s_(text ? text : u"") {}
    CString(std::u16string_view text) : s_(text) {}
    CString(std::u16string text) : s_(std::move(text)) {}
    // A negative count is clamped to 0 before the cast to size_t, which would otherwise turn -1
    // into a huge length: CString(u'x', -1) is empty.
    CString(WCHAR c, int count = 1) : s_(static_cast<size_t>(std::max(count, 0)), c) {}

    // Counts UTF-16 code units, so a character stored as a surrogate pair counts as 2.
    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // Checked access: at() throws std::out_of_range when i equals the length, and for a negative
    // i, which the cast makes huge.
    WCHAR GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
    void SetAt(int i, WCHAR c) { s_.at(static_cast<size_t>(i)) = c; }
    WCHAR operator[](int i) const { return GetAt(i); }
    operator const WCHAR*() const { return s_.c_str(); }
    const WCHAR* GetString() const { return s_.c_str(); }
    const std::u16string& str() const { return s_; }

    // printf rules of the platform's formatter (%s is wide text here).
    void Format(const WCHAR* format, ...);
    void AppendFormat(const WCHAR* format, ...);
    // The string `id` of the resource module; false (and the string left empty) when it is missing.
    BOOL LoadString(UINT id);

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    int Find(WCHAR c, int start = 0) const;
    int Find(const WCHAR* sub, int start = 0) const;
    int ReverseFind(WCHAR c) const;
    int Replace(WCHAR from, WCHAR to);
    int Replace(const WCHAR* from, const WCHAR* to);  // the count replaced
    int Remove(WCHAR c);
    int Insert(int index, const WCHAR* text);
    int Delete(int index, int count = 1);
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(WCHAR c);
    CString& MakeUpper();
    CString& MakeLower();
    int Compare(const WCHAR* other) const;
    int CompareNoCase(const WCHAR* other) const;
    CString Tokenize(const WCHAR* delimiters, int& start) const;

    // A writable buffer of at least `minLength` characters; ReleaseBuffer(-1) takes the text up to
    // its first NUL, another length cuts it there.
    WCHAR* GetBuffer(int minLength = 0);
    WCHAR* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString& operator=(const WCHAR* text)
    {
        s_ = text ? text : u"";
        return *this;
    }
    CString& operator+=(const CString& other)
    {
        s_ += other.s_;
        return *this;
    }
    CString& operator+=(const WCHAR* other)
    {
        if (other) s_ += other;
        return *this;
    }
    CString& operator+=(WCHAR c)
    {
        s_ += c;
        return *this;
    }
    // The left operand is taken by value, so the append changes a copy and the caller's string
    // stays as it was.
    friend CString operator+(CString a, const CString& b) { return a += b; }
    friend CString operator+(CString a, const WCHAR* b) { return a += b; }
    friend CString operator+(const WCHAR* a, const CString& b) { return CString(a) += b; }
    friend CString operator+(CString a, WCHAR c) { return a += c; }
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, const WCHAR* b) { return a.s_ == (b ? b : u""); }
    // Orders by code unit value and is case-sensitive: "Z" (0x5A) sorts before "a" (0x61).
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.s_ <=> b.s_; }

private:
    std::u16string s_;
};

// Narrow text, kept as UTF-8; converts to and from CString.
class CStringA {
public:
    CStringA() = default;
    CStringA(const char* text) : s_(text ? text : "") {}
    CStringA(std::string text) : s_(std::move(text)) {}
    explicit CStringA(const CString& wide);
    operator CString() const;

    // Counts UTF-8 bytes, not characters: "é" has length 2 here but 1 in a CString.
    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    operator const char*() const { return s_.c_str(); }
    const char* GetString() const { return s_.c_str(); }
    const std::string& str() const { return s_; }
    void Format(const char* format, ...);
    CStringA& operator+=(const char* other)
    {
        if (other) s_ += other;
        return *this;
    }
    friend bool operator==(const CStringA& a, const CStringA& b) { return a.s_ == b.s_; }

private:
    std::string s_;
};

// Lets CString be a key in unordered containers. It hashes the same code units that operator==
// compares, so equal strings hash alike and keys differing only in case stay distinct.
template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::u16string>{}(s.str()); }
};
