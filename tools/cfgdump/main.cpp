// cfgdump: prints the settings file's object tree one object a line (depth, name, type, length, child
// count), with the stored name of a favourite, the fields of a custom paper and the id, kind, name and
// text of a watermark; --hex adds the value bytes. Reads through the settings file's own reader.
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/text.h"
#include "driverui/cfg_file.h"
#include "driverui/settings_file.h"
#include "driverui/settings_record.h"
#include "driverui/setting_stores.h"
#include "fs/paths.h"

namespace {

using namespace driverui;

constexpr const char* kUsage = "usage: cfgdump [--hex] [FILE]   (default: the user's settings file in the sandbox)\n";

// A wide text field of a record, up to its terminator or its end.
std::string wideField(const std::vector<BYTE>& value, size_t offset, size_t chars)
{
    std::u16string text;
    for (size_t i = 0; i < chars && offset + 2 * i + 1 < value.size(); ++i) {
        char16_t c = static_cast<char16_t>(value[offset + 2 * i] | (value[offset + 2 * i + 1] << 8));
        if (!c) break;
        text.push_back(c);
    }
    return "\"" + ps::to_utf8(text) + "\"";
}

template <class T>
T fieldAt(const std::vector<BYTE>& value, size_t offset)
{
    T v{};
    if (offset + sizeof v <= value.size()) std::memcpy(&v, value.data() + offset, sizeof v);
    return v;
}

// A size in dots with two decimals ("nan" and "inf" as printf writes them).
std::string hundredths(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
    return text;
}

// The fields of the three record kinds, known by their sizes.
std::string details(const CfgObject& object)
{
    const std::vector<BYTE>& v = object.value;
    if (v.size() == kFavouriteRecordSize)
        return " stored=" + wideField(v, sizeof(OEMDEV) + sizeof(DEVMODEW), 256) +
               " FavoriteName=" + wideField(v, offsetof(OEMDEV, FavoriteName), 256);
    if (v.size() == sizeof(CUSTOMPAPER))
        return " width=" + std::to_string(fieldAt<WORD>(v, offsetof(CUSTOMPAPER, width))) +
               " length=" + std::to_string(fieldAt<WORD>(v, offsetof(CUSTOMPAPER, height))) +
               " name=" + wideField(v, offsetof(CUSTOMPAPER, name), 25) +
               " code=" + std::to_string(fieldAt<int32_t>(v, offsetof(CUSTOMPAPER, paperCode))) +
               " unit=" + std::to_string(fieldAt<int32_t>(v, offsetof(CUSTOMPAPER, unit))) +
               " exact=" + hundredths(fieldAt<float>(v, offsetof(CUSTOMPAPER, exactWidth))) + "x" +
               hundredths(fieldAt<float>(v, offsetof(CUSTOMPAPER, exactHeight)));
    if (v.size() == sizeof(WatermarkData))
        return " id=" + std::to_string(fieldAt<int16_t>(v, offsetof(WatermarkData, PageWMIndex))) +
               " kind=" + std::to_string(fieldAt<int16_t>(v, offsetof(WatermarkData, PageWMFlag))) +
               " name=" + wideField(v, offsetof(WatermarkData, PageWMName), 33) +
               " text=" + wideField(v, offsetof(WatermarkData, PageWMText), 65);
    return {};
}

void print(const CfgObject& object, int depth, bool hex)
{
    std::string line = std::to_string(depth) + " " + object.name + " " + object.type + " " + std::to_string(object.length) +
                       " " + std::to_string(object.childCount) + details(object);
    if (hex && !object.value.empty()) {
        line += " hex=";
        char byte[3];
        for (BYTE b : object.value) {
            std::snprintf(byte, sizeof byte, "%02x", b);
            line += byte;
        }
    }
    std::printf("%s\n", line.c_str());
    for (const auto& child : object.children) print(*child, depth + 1, hex);
}

}  // namespace

int main(int argc, char** argv)
{
    bool hex = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--hex") hex = true;
        else if (file.empty() && !a.starts_with("--")) file = a;
        else return std::fputs(kUsage, stderr), 2;
    }
    if (file.empty()) {
        auto host = ps::fs::toHostPath(GetSettingsFilePath());
        if (!host) return std::fputs("cfgdump: no settings file path in this sandbox\n", stderr), 1;
        file = host->string();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::fprintf(stderr, "cfgdump: cannot read %s\n", file.c_str()), 1;
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CfgReader reader;
    reader.feed(bytes);
    const bool whole = reader.ended();
    std::unique_ptr<CfgObject> root = reader.finish();
    if (!root || !whole) return std::fprintf(stderr, "cfgdump: %s is not a settings file (a header out of format or a value cut short)\n", file.c_str()), 1;
    print(*root, 0, hex);
    return 0;
}
