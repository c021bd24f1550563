// Reading the driver's job and page records back for display: the job record, page heads, page
// information, band index and meta commands (pixel lists and span columns decoded), and the job end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pmdump {

// One printed item: a named value, or a named group or list of items.
struct Item {
    std::string name;
    std::string value;     // numbers as decimal text
    bool text = false;     // value is a string, quoted in JSON
    bool list = false;     // the children form a list
    std::vector<Item> children;

    Item& add(std::string childName, uint64_t number);
    Item& add(std::string childName, std::string textValue);
    Item& group(std::string childName);
    Item& array(std::string childName);
};

// What reading gave: the items read so far and, for malformed input, the failed check and its offset.
struct Dump {
    Item root;
    bool ok = true;
    size_t faultOffset = 0;
    std::string fault;
};

// Reads a format-1 spool ("GDIC" ... "GDIJ"), a spool of the fake renderer ("GDIC" ... PL job end and PJL
// trailer), or one page message or page file.
Dump readMetaFile(std::span<const uint8_t> bytes);

std::string renderText(const Dump& dump);
std::string renderJson(const Dump& dump);

// The decoded forms of the Graph Data records; lines count within the command's band.
struct Pixel {
    int x;
    int y;  // line within the band
};
struct Span {
    int y;  // line within the band
    int left;
    int right;  // exclusive
};

// Pixel list of MCMD_OP_PIXEL starting on line `line`. False (with the offset within the list) when the
// codes run past the list.
bool decodePixelList(std::span<const uint8_t> list, int line, std::vector<Pixel>& out, size_t& faultAt);

// Coded span column of MCMD_OP_SCANLINE0 starting on line `line`.
bool decodeSpanColumn(std::span<const uint8_t> column, int line, std::vector<Span>& out, size_t& faultAt);

}  // namespace pmdump
