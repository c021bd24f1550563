// ImgSaveSettings: the 2,132-byte record of "imgSaveSettings.dat", which the scanner's data source writes
// and ScanBench reads before each batch. Little-endian, texts UTF-16 with their zero inside the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct ImgSaveSettings {
    char16_t szSaveFolder[260];
    char16_t szFileName[260];
    char16_t szExtension[260];
    int32_t bOpenFile;
    int32_t bOpenFolder;
    int32_t bSendMail;
    char16_t szMailProgram[260];
    int32_t bInterleavePages;
    int32_t nReserved2096;
    int32_t bMergeScan;
    uint8_t bInterleaveEnable;
    uint8_t reserved2105[3];
    int32_t bIDCardScan;
    int32_t nIDCardLayout;
    int32_t bSkipBlankPage;
    uint8_t bAutoCrop;
    uint8_t reserved2121[3];
    int32_t nClipWidth;
    int32_t nClipHeight;
};
static_assert(sizeof(ImgSaveSettings) == 2132);
static_assert(offsetof(ImgSaveSettings, szSaveFolder) == 0);
static_assert(offsetof(ImgSaveSettings, szFileName) == 520);
static_assert(offsetof(ImgSaveSettings, szExtension) == 1040);
static_assert(offsetof(ImgSaveSettings, bOpenFile) == 1560);
static_assert(offsetof(ImgSaveSettings, bOpenFolder) == 1564);
static_assert(offsetof(ImgSaveSettings, bSendMail) == 1568);
static_assert(offsetof(ImgSaveSettings, szMailProgram) == 1572);
static_assert(offsetof(ImgSaveSettings, bInterleavePages) == 2092);
static_assert(offsetof(ImgSaveSettings, nReserved2096) == 2096);
static_assert(offsetof(ImgSaveSettings, bMergeScan) == 2100);
static_assert(offsetof(ImgSaveSettings, bInterleaveEnable) == 2104);
static_assert(offsetof(ImgSaveSettings, bIDCardScan) == 2108);
static_assert(offsetof(ImgSaveSettings, nIDCardLayout) == 2112);
static_assert(offsetof(ImgSaveSettings, bSkipBlankPage) == 2116);
static_assert(offsetof(ImgSaveSettings, bAutoCrop) == 2120);
static_assert(offsetof(ImgSaveSettings, nClipWidth) == 2124);
static_assert(offsetof(ImgSaveSettings, nClipHeight) == 2128);

namespace scanbench {

inline constexpr size_t kSaveSettingsSize = sizeof(ImgSaveSettings);
inline constexpr size_t kSaveSettingsTextChars = 260;

// One field of the file by its name: where it lies and how wide it is.
struct SaveSettingsField {
    std::string_view name;
    size_t offset;
    enum Kind { Text, Int32, Byte } kind;
};
std::span<const SaveSettingsField> saveSettingsFields();
const SaveSettingsField* findSaveSettingsField(std::string_view name);

// The record from the file's bytes. The record is zeroed first, so fields a short file does not reach read
// as 0 or empty (a shorter file never mixes in an earlier job's settings), and every text is cut at its last
// character, so a text without its zero never runs past its field.
ImgSaveSettings readSaveSettings(std::span<const uint8_t> bytes);

// Writes one field into a file image of at least kSaveSettingsSize bytes: a text (cut to 259 characters)
// or a decimal number at the field's own width. False for a value that is no number where one belongs.
bool writeSaveSettingsField(std::span<uint8_t> file, const SaveSettingsField& field, std::u16string_view value);

// The page's output path: the save folder, a backslash unless it ends in one, the file name, "." and the
// extension, at most 259 characters (the rest is cut).
std::u16string outputPath(const ImgSaveSettings& settings);

}  // namespace scanbench
