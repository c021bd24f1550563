// The renderer's own reader of the driver's configuration file, and the keys a job reads from it.
// Its rules are not the system profile reader's: names match by case-insensitive prefix, the first
// match wins, values may be quoted, ';' starts a comment, and at most 100 sections are indexed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SorterDC;

namespace render {

inline constexpr int kMaxSections = 100;
inline constexpr size_t kMaxToken = 199;
inline constexpr uint32_t kReaderTag = 0xABCD;

struct CfgIni {
    uint32_t tag = 0;
    std::string path;
    std::string text;               // the whole file
    size_t pos = 0;                 // read position
    int currentSection = 0;
    std::vector<size_t> sections;   // offset of each section's '['
};

// Opens and indexes the file; null when it cannot be opened or read whole.
std::unique_ptr<CfgIni> CfgIniOpen(std::string_view hostPath);

// 1 when the reader was valid (it is cleared), else 0.
int CfgIniClose(CfgIni* reader);

// 1 when the key was found and its value read into out; -1 when the default was copied.
int CfgIniGetString(CfgIni* reader, std::string_view section, std::string_view key, std::string_view def,
                    char* out, size_t outSize);

// The value's leading decimal digits as an unsigned number (the default when not found).
uint32_t CfgIniGetInt(CfgIni* reader, std::string_view section, std::string_view key, uint32_t def);

// A toner-limit text: all decimal digits and within 201..399, else 0.
uint32_t ParseTonerLimit(std::string_view text);

// Reads every key a job takes from the file into the context (defaults when there is no file).
void ReadRenderConfig(std::string_view hostPath, SorterDC& dc);

}  // namespace render
