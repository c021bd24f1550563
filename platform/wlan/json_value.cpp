// A small JSON reader for the WLAN settings file (RFC 8259, without the number forms nobody writes there
// being treated specially: every number is read as a double).
#include "json_value.h"

#include <cmath>
#include <cstdlib>

namespace ps::wlan {

namespace {

// A settings file nests three or four levels; the cap keeps a hostile file off the stack.
constexpr int kMaxDepth = 32;

// Parses JSON by recursive descent over a view of the text, with one cursor that the methods share
// and move forward. A parse method starts with the cursor on its value's first byte, leaves it
// just behind the last one and returns the finished value by move or copy. On a fault it returns
// nullopt, which the callers pass up unchanged, so the message recorded where the fault was met
// survives. One Reader serves one call of document, and the text has to outlive it.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<JsonValue> document()
    {
        auto value = parseValue(0);
        if (!value) return std::nullopt;
        skipSpace();
        // Only white space may follow the value, so "1 2" is refused at byte 2.
        if (at_ != text_.size()) return fault("text after the value");
        return value;
    }

    std::string why;

private:
    // Returns nullopt so that a method can write "return fault(...)" whatever its optional holds.
    // Only the first message is kept. The offset is the cursor's place when the fault is noticed,
    // which can lie just behind the text at fault.
    std::nullopt_t fault(const char* what)
    {
        if (why.empty()) why = std::string(what) + " at byte " + std::to_string(at_);
        return std::nullopt;
    }

    void skipSpace()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    // Moves the cursor only on a match, so the caller can try one word after another. It does not
    // look at what follows: "trueish" matches "true", and the rest is refused by whoever reads on.
    bool literal(std::string_view word)
    {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    std::optional<JsonValue> parseValue(int depth)
    {
        // The outermost value has depth 0. The test comes before anything of the value is read, so
        // a run of 40 '[' stops at depth 33 with the cursor on byte 33.
        if (depth > kMaxDepth) return fault("nesting too deep");
        skipSpace();
        if (at_ >= text_.size()) return fault("value expected");
        JsonValue value;
        char c = text_[at_];
        if (c == '{') return parseObject(depth);
        if (c == '[') return parseArray(depth);
        if (c == '"') {
            auto s = parseString();
            if (!s) return std::nullopt;
            value.kind = JsonValue::Kind::String;
            value.text = std::move(*s);
            return value;
        }
        if (literal("true")) {
            value.kind = JsonValue::Kind::Bool;
            value.boolean = true;
            return value;
        }
        if (literal("false")) {
            value.kind = JsonValue::Kind::Bool;
            return value;
        }
        // A fresh JsonValue already has the kind Null, just as "false" above relies on boolean
        // starting out false.
        if (literal("null")) return value;
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber();
        return fault("value expected");
    }

    std::optional<JsonValue> parseNumber()
    {
        size_t start = at_;
        if (text_[at_] == '-') ++at_;
        auto digits = [&] {
            size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            // Reports whether there was at least one digit, which is what refuses "-", "1." and
            // "1e".
            return at_ > from;
        };
        if (!digits()) return fault("digit expected");
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (!digits()) return fault("digit expected");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (!digits()) return fault("digit expected");
        }
        JsonValue value;
        value.kind = JsonValue::Kind::Number;
        // strtod needs a terminating zero that a view does not have, hence the copy of just the
        // number's own bytes.
        value.number = std::strtod(std::string(text_.substr(start, at_ - start)).c_str(), nullptr);
        // A number too large for a double, such as 1e999, comes back from strtod as infinity and
        // is refused here.
        if (!std::isfinite(value.number)) return fault("number out of range");
        return value;
    }

    // Reads exactly four hex digits in either case, so "00e9" gives 0xE9. It records no fault of
    // its own, because the caller knows whether a bad escape or a missing second half is to be
    // reported.
    std::optional<unsigned> hex4()
    {
        if (at_ + 4 > text_.size()) return std::nullopt;
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[at_++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else return std::nullopt;
        }
        return v;
    }

    // Writes one to four bytes depending on the code point: 0xE9 becomes C3 A9. The caller has
    // already ruled out surrogates, and a joined pair reaches 0x10FFFF at most, so four bytes are
    // enough.
    static void appendUtf8(std::string& out, unsigned cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::optional<std::string> parseString()
    {
        ++at_;  // the opening quote
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) return fault("unterminated string");
            // Taken as unsigned so that bytes from 0x80 up, the parts of a UTF-8 sequence, are not
            // mistaken for control characters below; they are copied unchanged.
            auto c = static_cast<unsigned char>(text_[at_++]);
            if (c == '"') return out;
            if (c < 0x20) return fault("control character in string");
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size()) return fault("unterminated string");
            char e = text_[at_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                auto cp = hex4();
                if (!cp) return fault("bad \\u escape");
                if (*cp >= 0xD800 && *cp < 0xDC00) {
                    if (!literal("\\u")) return fault("lone surrogate");
                    auto low = hex4();
                    if (!low || *low < 0xDC00 || *low >= 0xE000) return fault("lone surrogate");
                    *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                } else if (*cp >= 0xDC00 && *cp < 0xE000) {
                    return fault("lone surrogate");
                }
                appendUtf8(out, *cp);
                break;
            }
            default: return fault("bad escape");
            }
        }
    }

    std::optional<JsonValue> parseArray(int depth)
    {
        ++at_;
        JsonValue value;
        value.kind = JsonValue::Kind::Array;
        skipSpace();
        // The empty array is dealt with before the loop, so that inside it a value must follow
        // every comma: "[1,]" fails with "value expected".
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return value;
        }
        for (;;) {
            auto item = parseValue(depth + 1);
            if (!item) return std::nullopt;
            value.items.push_back(std::move(*item));
            skipSpace();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                return value;
            }
            return fault("',' or ']' expected");
        }
    }

    std::optional<JsonValue> parseObject(int depth)
    {
        ++at_;
        JsonValue value;
        value.kind = JsonValue::Kind::Object;
        skipSpace();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return value;
        }
        for (;;) {
            skipSpace();
            if (at_ >= text_.size() || text_[at_] != '"') return fault("member name expected");
            auto name = parseString();
            if (!name) return std::nullopt;
            // A second value under the same name could never be reached, since member returns the
            // first match. Refusing it makes the mistake visible.
            if (value.member(*name)) return fault("repeated member name");
            skipSpace();
            if (at_ >= text_.size() || text_[at_] != ':') return fault("':' expected");
            ++at_;
            auto member = parseValue(depth + 1);
            if (!member) return std::nullopt;
            // Name and value are added together and only after the value has been read, so the two
            // vectors keep the same length and member can use one index for both.
            value.names.push_back(std::move(*name));
            value.values.push_back(std::move(*member));
            skipSpace();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                return value;
            }
            return fault("',' or '}' expected");
        }
    }

    std::string_view text_;
    // Never exceeds the text's size, which the substr call in literal depends on.
    size_t at_ = 0;
};

}  // namespace

// Returns null when there is no such name, and also for a value that is not an object, whose names
// are empty. A member written as null gives a pointer to a value of kind Null instead. The pointer
// is good only until the values vector changes or goes away.
const JsonValue* JsonValue::member(std::string_view name) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return &values[i];
    return nullptr;
}

std::optional<JsonValue> parseJson(std::string_view text, std::string* why)
{
    Reader reader(text);
    auto value = reader.document();
    // The caller may pass null if the reason does not matter, and on success the string is left
    // untouched.
    if (!value && why) *why = reader.why;
    return value;
}

}  // namespace ps::wlan
