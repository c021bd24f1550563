// Reading and writing the fields of "imgSaveSettings.dat".
#include "scanbench/save_settings.h"

#include <charconv>
#include <cstring>

#include "base/endian.h"
#include "base/text.h"
#include "fs/folders.h"

namespace scanbench {
namespace {

// Translates between the byte image of the settings file and ImgSaveSettings, and builds the
// output path from the result. The table gives each field's name, byte offset and kind;
// writeSaveSettingsField uses it to patch one field in a buffer the caller holds, while
// readSaveSettings decodes the whole record with the same offsets written as literals. A change of
// layout therefore has to be made in both places. Numbers and text units are little-endian, and a
// text field takes 520 bytes.
constexpr SaveSettingsField kFields[] = {
    {"szSaveFolder", 0, SaveSettingsField::Text},
    {"szFileName", 520, SaveSettingsField::Text},
    {"szExtension", 1040, SaveSettingsField::Text},
    {"bOpenFile", 1560, SaveSettingsField::Int32},
    {"bOpenFolder", 1564, SaveSettingsField::Int32},
    {"bSendMail", 1568, SaveSettingsField::Int32},
    {"szMailProgram", 1572, SaveSettingsField::Text},
    {"bInterleavePages", 2092, SaveSettingsField::Int32},
    {"nReserved2096", 2096, SaveSettingsField::Int32},
    {"bMergeScan", 2100, SaveSettingsField::Int32},
    {"bInterleaveEnable", 2104, SaveSettingsField::Byte},
    {"bIDCardScan", 2108, SaveSettingsField::Int32},
    {"nIDCardLayout", 2112, SaveSettingsField::Int32},
    {"bSkipBlankPage", 2116, SaveSettingsField::Int32},
    {"bAutoCrop", 2120, SaveSettingsField::Byte},
    {"nClipWidth", 2124, SaveSettingsField::Int32},
    {"nClipHeight", 2128, SaveSettingsField::Int32},
};

void readText(const uint8_t* from, char16_t (&to)[kSaveSettingsTextChars])
{
    for (size_t i = 0; i < kSaveSettingsTextChars; ++i) to[i] = static_cast<char16_t>(ps::le16(from + 2 * i));
    // A field without a terminator loses its last unit here, so later string use stays inside the
    // array.
    to[kSaveSettingsTextChars - 1] = u'\0';
}

// The view points into the array and must not outlive it; the length stops at N if there is no
// NUL.
template <size_t N>
std::u16string_view textOf(const char16_t (&text)[N])
{
    size_t length = 0;
    while (length < N && text[length]) ++length;
    return {text, length};
}

}  // namespace

std::span<const SaveSettingsField> saveSettingsFields() { return kFields; }

const SaveSettingsField* findSaveSettingsField(std::string_view name)
{
    for (const auto& field : kFields)
        if (field.name == name) return &field;
    return nullptr;
}

ImgSaveSettings readSaveSettings(std::span<const uint8_t> bytes)
{
    // Short input is padded with zeros: 1560 bytes give the three leading texts, and every later
    // field reads as 0 or empty.
    uint8_t file[kSaveSettingsSize] = {};
    if (!bytes.empty()) std::memcpy(file, bytes.data(), std::min(bytes.size(), kSaveSettingsSize));
    ImgSaveSettings s{};
    readText(file + 0, s.szSaveFolder);
    readText(file + 520, s.szFileName);
    readText(file + 1040, s.szExtension);
    s.bOpenFile = static_cast<int32_t>(ps::le32(file + 1560));
    s.bOpenFolder = static_cast<int32_t>(ps::le32(file + 1564));
    s.bSendMail = static_cast<int32_t>(ps::le32(file + 1568));
    readText(file + 1572, s.szMailProgram);
    s.bInterleavePages = static_cast<int32_t>(ps::le32(file + 2092));
    s.nReserved2096 = static_cast<int32_t>(ps::le32(file + 2096));
    s.bMergeScan = static_cast<int32_t>(ps::le32(file + 2100));
    s.bInterleaveEnable = file[2104];
    s.bIDCardScan = static_cast<int32_t>(ps::le32(file + 2108));
    s.nIDCardLayout = static_cast<int32_t>(ps::le32(file + 2112));
    s.bSkipBlankPage = static_cast<int32_t>(ps::le32(file + 2116));
    s.bAutoCrop = file[2120];
    s.nClipWidth = static_cast<int32_t>(ps::le32(file + 2124));
    s.nClipHeight = static_cast<int32_t>(ps::le32(file + 2128));
    return s;
}

// A false result leaves the buffer untouched, because the size and the digits are checked before
// anything is stored. Text that is too long is cut and still answers true.
bool writeSaveSettingsField(std::span<uint8_t> file, const SaveSettingsField& field, std::u16string_view value)
{
    if (file.size() < kSaveSettingsSize) return false;
    uint8_t* at = file.data() + field.offset;
    if (field.kind == SaveSettingsField::Text) {
        // The rest of the field is zeroed, so nothing of a longer old value remains, and the last
        // unit is kept for the NUL.
        for (size_t i = 0; i < kSaveSettingsTextChars; ++i)
            ps::put_le16(at + 2 * i, i < value.size() && i + 1 < kSaveSettingsTextChars ? value[i] : 0);
        return true;
    }
    std::string digits = ps::to_utf8(value);
    long long number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 10);
    // The end check refuses trailing characters such as "12x"; an empty value already fails in
    // from_chars. A leading minus is accepted.
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    // Storing keeps the low bits: 256 in a byte field becomes 0, and -1 in a 32-bit field becomes
    // 0xFFFFFFFF.
    if (field.kind == SaveSettingsField::Byte) *at = static_cast<uint8_t>(number);
    else ps::put_le32(at, static_cast<uint32_t>(number));
    return true;
}

std::u16string outputPath(const ImgSaveSettings& settings)
{
    WCHAR folder[kSaveSettingsTextChars] = {};
    textOf(settings.szSaveFolder).copy(folder, kSaveSettingsTextChars - 1);
    PathAddBackslashW(folder);   // an empty folder stays empty, and a full one has no room left
    std::u16string path(folder);
    path += textOf(settings.szFileName);
    // "C:\Scans", "page" and "pdf" give "C:\Scans\page.pdf".
    path += u'.';
    path += textOf(settings.szExtension);
    if (path.size() > kSaveSettingsTextChars - 1) path.resize(kSaveSettingsTextChars - 1);
    return path;
}

}  // namespace scanbench
