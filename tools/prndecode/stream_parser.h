// Reads a printer stream as outside input: the PJL lines and every PL record with its checksum,
// in the order a job must have, reporting the byte offset of the first fault.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace prn {

struct PjlLine {
    size_t offset;
    std::string text;  // without the line end
};

struct Record {
    size_t offset;
    uint8_t code;
    std::span<const uint8_t> bytes;  // the whole record
    std::span<const uint8_t> data;   // the plane data behind a band header (record 26)
};

struct Visitor {
    std::function<void(const PjlLine&)> pjl;
    std::function<void(const Record&)> record;
};

struct ParseResult {
    bool ok = false;
    size_t faultOffset = 0;
    std::string fault;
    int pages = 0;
    int bands = 0;
};

// Parses a whole stream; visits each part in order. Never reads outside `stream`.
ParseResult parseStream(std::span<const uint8_t> stream, const Visitor& visitor = {});

}  // namespace prn
