// The platform's printf rules over narrow (UTF-8) and wide text, and the bounded family built on them.
#include "base/format.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/text.h"

namespace {

// Turns a printf-style format and its arguments into a string of either character width. Formatter
// walks the format once: parse reads one conversion into a Spec, convert picks the routine for its
// type, and that routine takes the argument and appends the result. Arguments come from one
// private va_list, so they must be taken in exactly the order and size the format states; one
// wrong read shifts those that follow. The bounded copies do no formatting and cut finished text
// at a character boundary.
enum class Size { Default, Char, Short, Long32, Long64, Pointer, LongDouble, Narrow, Wide };

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    size_t width = 0;
    int precision = -1;  // -1: none given
    Size size = Size::Default;
    char type = 0;
};

// The characters of a formatting run, in the output's width; the other width is converted.
std::u16string toOutput(std::u16string_view s, char16_t) { return std::u16string(s); }
// The second parameter is only a tag: its type picks the output width, since overloads cannot
// differ by return type alone.
std::u16string toOutput(std::string_view s, char16_t) { return ps::to_utf16(s); }
std::string toOutput(std::string_view s, char) { return std::string(s); }
std::string toOutput(std::u16string_view s, char) { return ps::to_utf8(s); }

// Length of a string argument, reading no further than `max` units (a precision may bound a buffer
// that has no terminator).
template <class C>
size_t boundedLength(const C* s, int max)
{
    // The bound is tested before s[n] is read, so with max 3 the fourth unit is not touched. A
    // negative max reads up to the terminator.
    size_t n = 0;
    while ((max < 0 || n < static_cast<size_t>(max)) && s[n]) ++n;
    return n;
}

// Where a text may be cut to at most `limit` units without splitting a character.
size_t cutPoint(std::u16string_view s, size_t limit)
{
    if (limit >= s.size()) return s.size();
    // A high surrogate in the last kept place would lose its partner, so the cut moves one unit
    // back.
    if (limit > 0 && s[limit - 1] >= 0xD800 && s[limit - 1] <= 0xDBFF) return limit - 1;
    return limit;
}
size_t cutPoint(std::string_view s, size_t limit)
{
    if (limit >= s.size()) return s.size();
    // s[at] is the first byte to be dropped. For the bytes 61 C3 A9 and limit 2 it is A9, a
    // continuation byte, so the cut steps back to 1 and only 61 is kept.
    size_t at = limit;
    // Back up over continuation bytes to the lead byte; drop the sequence if it does not fit whole.
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
}

// The capacity counts the terminator, so at most capacity - 1 units of text are kept. The result
// is true only when the whole text went in; with a null dst or capacity 0 nothing is written and
// it is false.
template <class Char>
bool copyCut(Char* dst, size_t capacity, std::basic_string_view<Char> text)
{
    if (capacity == 0 || !dst) return false;
    size_t n = cutPoint(text, capacity - 1);
    if (n) std::memmove(dst, text.data(), n * sizeof(Char));  // the text may lie in dst itself
    dst[n] = 0;
    return n == text.size();
}

template <class Char>
class Formatter {
public:
    using String = std::basic_string<Char>;

    // va_copy leaves the caller's list where it was, and the destructor ends the copy. Copying a
    // Formatter is disabled because a va_list may only be duplicated with va_copy.
    Formatter(const Char* format, va_list args) : format_(format) { va_copy(args_, args); }
    ~Formatter() { va_end(args_); }
    Formatter(const Formatter&) = delete;
    Formatter& operator=(const Formatter&) = delete;

    // Good for one call, since it uses up the arguments and moves out_ away. A null format gives
    // an empty string.
    String run()
    {
        if (!format_) return out_;
        const Char* p = format_;
        while (*p) {
            if (*p != '%') {
                out_.push_back(*p++);
                continue;
            }
            const Char* start = p++;
            Spec spec;
            if (!parse(p, spec)) {
                // Unless the format ended early, p already stands behind the rejected character,
                // so that one is copied too. A width or precision written as * has used up its
                // argument by then.
                out_.append(start, p);  // an unknown conversion is copied as written
                continue;
            }
            convert(spec);
        }
        return std::move(out_);
    }

private:
    static constexpr bool kWide = sizeof(Char) == 2;

    bool parse(const Char*& p, Spec& s)
    {
        for (;; ++p) {
            if (*p == '-') s.left = true;
            else if (*p == '+') s.plus = true;
            else if (*p == ' ') s.space = true;
            else if (*p == '#') s.alt = true;
            else if (*p == '0') s.zero = true;
            else break;
        }
        if (*p == '*') {
            ++p;
            int w = va_arg(args_, int);
            if (w < 0) {
                // A negative * width means left alignment in its absolute value: -8 acts like
                // "%-8".
                s.left = true;
                w = -w;
            }
            s.width = static_cast<size_t>(w);
        } else {
            s.width = readNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                int v = va_arg(args_, int);
                // A negative * precision counts as not given, whereas a lone '.' gives 0 through
                // readNumber.
                s.precision = v < 0 ? -1 : v;
            } else {
                s.precision = static_cast<int>(readNumber(p));
            }
        }
        switch (*p) {
        case 'h':
            ++p;
            if (*p == 'h') {
                ++p;
                s.size = Size::Char;
            } else {
                s.size = Size::Short;
            }
            break;
        case 'l':
            ++p;
            if (*p == 'l') {
                ++p;
                s.size = Size::Long64;
            } else {
                s.size = Size::Long32;
            }
            break;
        case 'w': ++p; s.size = Size::Wide; break;
        case 'L': ++p; s.size = Size::LongDouble; break;
        case 'j':
        case 'z':
        case 't': ++p; s.size = Size::Pointer; break;
        case 'I':
            ++p;
            if (p[0] == '6' && p[1] == '4') {
                p += 2;
                s.size = Size::Long64;
            } else if (p[0] == '3' && p[1] == '2') {
                p += 2;
                s.size = Size::Long32;
            } else {
                s.size = Size::Pointer;
            }
            break;
        default: break;
        }
        // Must come before strchr, which would find its own terminator for a zero character and
        // accept it as a type.
        if (!*p) return false;
        Char type = *p++;
        if (type > 0x7F || !std::strchr("diuoxXcCsSpneEfFgGaA%", static_cast<char>(type))) return false;
        s.type = static_cast<char>(type);
        return true;
    }

    static size_t readNumber(const Char*& p)
    {
        size_t v = 0;
        // Digits past the bound are still consumed, otherwise the next one would be taken for the
        // conversion type. The largest result is 999999, from 99999 and one more 9.
        for (; *p >= '0' && *p <= '9'; ++p)
            if (v < 100000) v = v * 10 + (*p - '0');  // larger widths are nonsense; keep them bounded
        return v;
    }

    void convert(const Spec& s)
    {
        switch (s.type) {
        case '%': out_.push_back('%'); break;
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X': integer(s); break;
        case 'p': pointer(s); break;
        case 'c':
        case 'C': character(s); break;
        case 's':
        case 'S': string(s); break;
        // The argument is still taken so that those after it stay in step.
        case 'n': (void)va_arg(args_, void*); break;  // never writes through the argument
        default: floating(s); break;
        }
    }

    // Whether a %s/%c argument is wide: the explicit size wins, else lower case is the format's width.
    bool wideArgument(const Spec& s) const
    {
        if (s.size == Size::Short || s.size == Size::Char) return false;
        if (s.size == Size::Long32 || s.size == Size::Wide) return true;
        // In a wide format %s reads wide text and %S narrow; in a narrow format it is the other
        // way round.
        bool own = s.type == 'c' || s.type == 's';
        return own ? kWide : !kWide;
    }

    void pad(const String& body, const Spec& s, size_t signLength, bool zeroFill)
    {
        size_t fill = s.width > body.size() ? s.width - body.size() : 0;
        if (s.left) {
            out_ += body;
            out_.append(fill, ' ');
        } else if (zeroFill) {
            // Zeros go between the sign or prefix and the digits: -42 with %06d has signLength 1
            // and fill 3, which gives -00042.
            out_.append(body, 0, signLength);
            out_.append(fill, '0');
            out_.append(body, signLength);
        } else {
            out_.append(fill, ' ');
            out_ += body;
        }
    }

    void integer(const Spec& s)
    {
        bool isSigned = s.type == 'd' || s.type == 'i';
        unsigned long long magnitude;
        bool negative = false;
        long long value;
        switch (s.size) {
        case Size::Char:
            // Small types are promoted to int in a variable argument list, so they are read as int
            // and then narrowed: 200 with %hhd becomes -56.
            value = isSigned ? static_cast<signed char>(va_arg(args_, int)) : static_cast<unsigned char>(va_arg(args_, int));
            break;
        case Size::Short:
            value = isSigned ? static_cast<short>(va_arg(args_, int)) : static_cast<unsigned short>(va_arg(args_, int));
            break;
        case Size::Long64:
        case Size::Pointer:
        case Size::LongDouble: value = va_arg(args_, long long); break;
        default:  // int, and l: the platform's long is 32 bits
            // Reading as unsigned before widening keeps the sign bit from spreading: -1 with %u
            // prints 4294967295.
            value = isSigned ? va_arg(args_, int) : static_cast<long long>(va_arg(args_, unsigned));
            break;
        }
        if (isSigned && value < 0) {
            negative = true;
            // Subtracting in unsigned arithmetic also works for the smallest long long, whose
            // magnitude does not fit a long long.
            magnitude = 0ULL - static_cast<unsigned long long>(value);
        } else {
            magnitude = static_cast<unsigned long long>(value);
        }
        unsigned base = s.type == 'o' ? 8 : (s.type == 'x' || s.type == 'X') ? 16 : 10;
        const char* digitSet = s.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        char digits[24];
        size_t n = 0;
        // Digits come out lowest first and are appended in reverse below. Zero yields none:
        // minDigits then supplies a single 0, while an explicit precision of 0 leaves the number
        // empty. The longest case, 64 bits in octal, takes 22 places.
        for (unsigned long long v = magnitude; v; v /= base) digits[n++] = digitSet[v % base];
        size_t minDigits = s.precision < 0 ? 1 : static_cast<size_t>(s.precision);
        String body;
        if (negative) body.push_back('-');
        else if (isSigned && s.plus) body.push_back('+');
        else if (isSigned && s.space) body.push_back(' ');
        if (s.alt && base == 16 && magnitude != 0) {
            body.push_back('0');
            body.push_back(static_cast<Char>(s.type));
        }
        size_t signLength = body.size();
        size_t zeros = minDigits > n ? minDigits - n : 0;
        // With # an octal number needs a leading 0, added only if the precision has not already
        // put one there: 8 prints as 010, and 0 with %#.0o prints as 0.
        if (s.alt && base == 8 && zeros == 0 && (n == 0 || digits[n - 1] != '0')) zeros = 1;
        body.append(zeros, '0');
        while (n) body.push_back(static_cast<Char>(digits[--n]));
        // A given precision switches zero filling off, as left alignment does: 42 with %06.3d is
        // padded with spaces to "   042".
        pad(body, s, signLength, s.zero && !s.left && s.precision < 0);
    }

    void pointer(const Spec& s)
    {
        auto value = reinterpret_cast<uintptr_t>(va_arg(args_, void*));
        String body;
        // Starts at the top four bits and keeps leading zeros, so a 64-bit pointer gives 16
        // digits, with no 0x in front.
        for (int shift = static_cast<int>(sizeof(void*) * 8) - 4; shift >= 0; shift -= 4)
            body.push_back(static_cast<Char>("0123456789ABCDEF"[(value >> shift) & 0xF]));
        pad(body, s, 0, false);
    }

    void character(const Spec& s)
    {
        int c = va_arg(args_, int);
        String body;
        if (wideArgument(s)) {
            char16_t unit = static_cast<char16_t>(c);
            body = toOutput(std::u16string_view(&unit, 1), Char());
        } else {
            char byte = static_cast<char>(c);
            body = toOutput(std::string_view(&byte, 1), Char());
        }
        pad(body, s, 0, false);
    }

    void string(const Spec& s)
    {
        String body;
        if (wideArgument(s)) {
            auto text = va_arg(args_, const char16_t*);
            body = text ? toOutput(std::u16string_view(text, boundedLength(text, s.precision)), Char())
                        : toOutput(std::string_view("(null)"), Char());
        } else {
            auto text = va_arg(args_, const char*);
            body = text ? toOutput(std::string_view(text, boundedLength(text, s.precision)), Char())
                        : toOutput(std::string_view("(null)"), Char());
        }
        // The precision first bounded the units read, but conversion can change the count, so it
        // is applied again to the output. A wide é with %.1ls becomes two UTF-8 bytes in a narrow
        // format; they do not fit in one, so the character is left out whole.
        if (s.precision >= 0) body.resize(cutPoint(body, static_cast<size_t>(s.precision)));
        pad(body, s, 0, false);
    }

    void floating(const Spec& s)
    {
        // Each flag is a single boolean, so repeated ones collapse and the rebuilt conversion
        // needs at most 12 characters with its terminator.
        char spec[32];
        char* q = spec;
        *q++ = '%';
        if (s.left) *q++ = '-';
        if (s.plus) *q++ = '+';
        if (s.space) *q++ = ' ';
        if (s.alt) *q++ = '#';
        if (s.zero) *q++ = '0';
        *q++ = '*';
        *q++ = '.';
        *q++ = '*';
        if (s.size == Size::LongDouble) *q++ = 'L';
        *q++ = s.type;
        *q = 0;
        int precision = s.precision;
        int width = static_cast<int>(s.width);
        auto render = [&](auto value) {
            // The first call only measures and the second writes. snprintf applies the width
            // itself, so pad is not used, and it treats the -1 for a missing precision as none
            // given.
            int n = std::snprintf(nullptr, 0, spec, width, precision, value);
            std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
            if (n > 0) std::snprintf(text.data(), text.size() + 1, spec, width, precision, value);
            return text;
        };
        std::string text = s.size == Size::LongDouble ? render(va_arg(args_, long double)) : render(va_arg(args_, double));
        out_ += toOutput(std::string_view(text), Char());
    }

    const Char* format_;
    va_list args_;
    String out_;
};

}  // namespace

namespace ps {

std::u16string vformat(const WCHAR* format, va_list args) { return Formatter<char16_t>(format, args).run(); }
std::string vformat(const char* format, va_list args) { return Formatter<char>(format, args).run(); }

std::u16string format(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    // vformat reads through its own copy, so this list only has to be ended here.
    auto out = vformat(format, args);
    va_end(args);
    return out;
}

std::string format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    auto out = vformat(format, args);
    va_end(args);
    return out;
}

bool copyTruncated(WCHAR* dst, size_t capacity, std::u16string_view text) { return copyCut(dst, capacity, text); }
bool copyTruncated(char* dst, size_t capacity, std::string_view text) { return copyCut(dst, capacity, text); }

}  // namespace ps
