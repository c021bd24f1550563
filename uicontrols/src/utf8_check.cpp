// The well-formed UTF-8 byte sequences, one row per kind of first byte, with the texts setup shows.
#include "uicontrols/utf8_check.h"

#include <array>

namespace {

struct ByteRange {
    unsigned char low;
    unsigned char high;
    bool holds(unsigned char b) const { return b >= low && b <= high; }
};

// A kind of first byte: the ranges its following bytes must lie in, the text for data that ends
// before the sequence does, and one text per following byte. The texts are the ones setup has always
// shown, irregular wording included, since its pages and logs are compared against them.
struct SequenceRule {
    ByteRange first;
    int following;
    std::array<ByteRange, 3> next;
    const char* endsEarly;
    std::array<const char*, 3> badByte;
};

constexpr ByteRange kTail{0x80, 0xBF};

constexpr std::array<SequenceRule, 8> kRules{{
    {{0xC2, 0xDF}, 1, {kTail},
     "After a first byte between C2 and DF, expecting a 2nd byte.",
     {"After a first byte between C2 and DF, expecting a 2nd byte between 80 and BF"}},
    {{0xE0, 0xE0}, 2, {{{0xA0, 0xBF}, kTail}},
     "After a first byte of E0, expecting two following bytes.",
     {"After a first byte of E0, expecting a 2nd byte between A0 and BF.",
      "After a first byte of E0, expecting a 3nd byte between 80 and BF."}},
    {{0xE1, 0xEC}, 2, {{kTail, kTail}},
     "After a first byte between E1 and EC, expecting two following bytes.",
     {"After a first byte between E1 and EC, expecting the 2nd byte between 80 and BF.",
      "After a first byte between E1 and EC, expecting the 3rd byte between 80 and BF."}},
    {{0xED, 0xED}, 2, {{{0x80, 0x9F}, kTail}},
     "After a first byte of ED, expecting two following bytes.",
     {"After a first byte of ED, expecting 2nd byte between 80 and 9F.",
      "After a first byte of ED, expecting 3rd byte between 80 and BF."}},
    {{0xEE, 0xEF}, 2, {{kTail, kTail}},
     "After a first byte between EE and EF, two following bytes.",
     {"After a first byte between EE and EF, expecting 2nd byte between 80 and BF.",
      "After a first byte between EE and EF, expecting 3rd byte between 80 and BF."}},
    {{0xF0, 0xF0}, 3, {{{0x90, 0xBF}, kTail, kTail}},
     "After a first byte of F0, expecting three following bytes.",
     {"After a first byte of F0, expecting 2nd byte between 90 and BF.",
      "After a first byte of F0, expecting 3rd byte between 80 and BF.",
      "After a first byte of F0, expecting 4th byte between 80 and BF."}},
    {{0xF1, 0xF3}, 3, {{kTail, kTail, kTail}},
     "After a first byte of F1, F2, or F3, expecting three following bytes.",
     {"After a first byte of F1, F2, or F3, expecting a 2nd byte between 80 and BF.",
      "After a first byte of F1, F2, or F3, expecting a 3rd byte between 80 and BF.",
      "After a first byte of F1, F2, or F3, expecting a 4th byte between 80 and BF."}},
    {{0xF4, 0xF4}, 3, {{{0x80, 0x8F}, kTail, kTail}},
     "After a first byte of F4, expecting three following bytes.",
     {"After a first byte of F4, expecting 2nd byte between 80 and 8F.",
      "After a first byte of F4, expecting 3rd byte between 80 and BF.",
      "After a first byte of F4, expecting 4th byte between 80 and BF."}},
}};

constexpr const char* kBadFirstByte = "Expecting bytes in the following ranges: 00..7F C2..F4.";

const SequenceRule* ruleFor(unsigned char first)
{
    for (const SequenceRule& rule : kRules)
        if (rule.first.holds(first))
            return &rule;
    return nullptr;
}

int fail(int offset, const char* text, int where, const char** message, int* position)
{
    if (message)
        *message = text;
    if (position)
        *position = where;
    return offset;
}

}  // namespace

int IsValidUtf8(const unsigned char* bytes, int length, const char** message, int* position)
{
    if (message)
        *message = nullptr;
    if (position)
        *position = 0;
    if (!bytes || length <= 0)
        return 0;
    int i = 0;
    while (i < length) {
        unsigned char first = bytes[i];
        if (first <= 0x7F) {
            ++i;
            continue;
        }
        const SequenceRule* rule = ruleFor(first);
        if (!rule)
            return fail(i, kBadFirstByte, 1, message, position);
        // The end of the data is tested before any following byte: a sequence it cuts off is reported
        // as ending early, whatever bytes are present.
        if (i + rule->following >= length)
            return fail(i, rule->endsEarly, 1, message, position);
        for (int k = 0; k < rule->following; ++k)
            if (!rule->next[k].holds(bytes[i + 1 + k]))
                return fail(i, rule->badByte[k], k + 2, message, position);
        i += 1 + rule->following;
    }
    return 0;
}
