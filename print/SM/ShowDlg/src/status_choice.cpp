/*
 * Turns one printer's section of the status file into the title, description, picture number and
 * toner line to show. ReadPopupSection fills the section; ChoosePopupDisplay picks a handler by
 * the status class, lets the toner-low overlay replace the result where it may, and cuts the
 * texts. Picture offsets and toner texts are worked out apart from that, in functions that take
 * their input as parameters. Strings come through the `load` callback, so nothing here touches a
 * window, and FirstRefreshView runs the whole chain for a single read.
 */
#include "showdlg/status_choice.h"

#include <initializer_list>

#include "base/debug.h"
#include "base/strings.h"
#include "common/status_file.h"
#include "showdlg/fault_table.h"

namespace {

constexpr size_t kSectionTextChars = 259;  // text values are read into 260 units

// Each field a decimal number as the C runtime reads it; anything else (or nothing) is 0.
template <size_t N>
std::array<int, N> splitAtDash(std::u16string_view text)
{
    // Starts with zeros, so "5" split in two gives 5 and 0. "3-8" gives 3 and 8; fields after the
    // Nth are left unread.
    std::array<int, N> fields{};
    for (size_t n = 0; n < N; ++n) {
        size_t dash = text.find(u'-');
        // The copy is needed because _wtoi wants a terminated string and a view has no terminator.
        // An empty field gives 0.
        fields[n] = _wtoi(std::u16string(text.substr(0, dash)).c_str());
        if (dash == std::u16string_view::npos) break;
        text.remove_prefix(dash + 1);
    }
    return fields;
}

// Column of the panel-kind tables: none, LED, LCD, PAD, ADF; other values count as none.
int panelColumn(int display) { return display >= 0 && display <= 4 ? display : 0; }
UINT byPanel(const std::array<UINT, 5>& ids, int column) { return ids[static_cast<size_t>(column)]; }

struct Outcome {
    UINT title, description;
    int picture;
};
// Used for an unlisted status class and by handlers that find no matching value code;
// statusWarning ends blank instead.
constexpr Outcome kFallback{7016, 7017, 1242};

PopupChoice fromIds(const Outcome& o, const PopupStrings& load) { return {load(o.title), load(o.description), o.picture}; }
// Empty title and description with kKeepPicture: the texts are cleared while the picture last
// shown stays.
PopupChoice blank() { return {}; }

// Code 8193 gives string 1027 followed by "(FE 0142-01)"; a code without an entry leaves string
// 1027 alone.
PopupChoice statusFault(const PopupSection& s, const PopupStrings& load)
{
    return {load(1027) + std::u16string(FaultCodeText(s.fatalError)), load(2480), 1207};
}

PopupChoice statusPaperPath(const PopupSection& s, const PopupStrings& load)
{
    // Tested from the highest bit down, so 0xC000 gives the 0x8000 outcome.
    const int v = s.valueCode;
    if (v & 0x8000) return fromIds({1051, 1052, 1208}, load);
    if (v & 0x4000) return fromIds({1053, 1054, 1201}, load);
    if (v & 0x2000) return fromIds({1096, 1097, 1208}, load);
    if (v & 0x02EF) return blank();
    return fromIds(kFallback, load);
}

// With all four toner fields 0 the cartridge pair decides; otherwise each field may add a line.
// "1-0-5-0" gives strings 3008 and 3007, then the extra note 7010 and the closing 2003, each on
// its own line, with picture 1242 because 1 and 5 differ.
PopupChoice statusToner(const PopupSection& s, const PopupStrings& load)
{
    const auto toner = SplitTonerStatus(s.tonerStatus);
    if (toner == std::array<int, 4>{}) {
        const auto cartridge = SplitCartridge(s.cartridge);
        if (cartridge[0] != 0) return fromIds(kFallback, load);
        switch (cartridge[1]) {
        case 1: return fromIds({3017, 2004, 1235}, load);
        case 3: return fromIds({3018, 2000, 1230}, load);
        case 8: return fromIds({3020, 2000, 1230}, load);
        default: return fromIds(kFallback, load);
        }
    }
    // Line texts per field for the low states 1, 2 and 4; states 5 to 7 repeat the state-4 text and
    // add the extra note, except on the fourth field, which knows only 5 and sets its own flag.
    constexpr UINT kLines[4][3] = {{3008, 3009, 3010}, {3014, 3015, 3016}, {3005, 3006, 3007}, {3011, 3012, 3013}};
    std::u16string lines;
    int lineCount = 0;
    bool extraNote = false, fourthField = false;
    for (int field = 0; field < 4; ++field) {
        // Only the low four bits choose the text, so 17 reads as state 1. State 3 has no text and
        // adds no line.
        const int state = toner[field] & 0x0F;
        UINT id = 0;
        if (state == 1) id = kLines[field][0];
        else if (state == 2) id = kLines[field][1];
        else if (state == 4 || state == 5 || (field < 3 && (state == 6 || state == 7))) id = kLines[field][2];
        if (!id) continue;
        if (field == 3) fourthField = true;
        else if (state >= 5) extraNote = true;
        if (lineCount++) lines += u'\n';
        lines += load(id);
    }
    if (lineCount == 0) return fromIds(kFallback, load);
    // Any line from the fourth field suppresses the note, even when another field is in state 5 to
    // 7.
    if (extraNote && !fourthField) lines += u'\n' + load(7010);
    lines += u'\n' + load(2003);

    int picture = kKeepPicture, shared = 0;
    bool differ = false;
    // The picture compares the whole values, not the low four bits, and skips zeros: "2-2-0-2"
    // gives 1223, "1-2-0-0" gives 1242. A shared value other than 1, 2 or 5 keeps the present
    // picture.
    for (int value : toner) {
        if (value == 0) continue;
        if (shared == 0) shared = value;
        else if (value != shared) differ = true;
    }
    if (differ) picture = 1242;
    else if (shared == 1) picture = 1216;
    else if (shared == 2) picture = 1223;
    else if (shared == 5) picture = 1224;
    return {load(2847), lines, picture};
}

// The order decides when several bits are set: 0x01 beats 0x80, and a bit of 0x70 blanks the texts
// before 0x02 to 0x08 are looked at, so 0x12 is blank. The panel kind picks the description: 0x02
// on an LCD panel gives 5502.
PopupChoice statusPaper(const PopupSection& s, const PopupStrings& load)
{
    const int v = s.valueCode, column = panelColumn(s.display);
    if (v & 0x01) return fromIds({4000, byPanel({2103, 5526, 5526, 5526, 5556}, column), 1200}, load);
    if (v & 0x80) return fromIds({4001, 2105, 1214}, load);
    if (v & 0x70) return blank();
    if (v & 0x02) return fromIds({2065, byPanel({2066, 2066, 5502, 5522, 5552}, column), 1200}, load);
    if (v & 0x04) return fromIds({2096, byPanel({2097, 2097, 5503, 5523, 5553}, column), 1200}, load);
    if (v & 0x08) return fromIds({2098, byPanel({2099, 2099, 5504, 5524, 5554}, column), 1200}, load);
    return fromIds(kFallback, load);
}

// The value code is a plain number here, not a set of bits. Code 10 changes the texts but leaves
// the picture; codes without a case, such as 9, take the fallback.
PopupChoice statusJam(const PopupSection& s, const PopupStrings& load)
{
    switch (s.valueCode) {
    case 1: return fromIds({7008, byPanel({1415, 1415, 5513, 5533, 5563}, panelColumn(s.display)), 1210}, load);
    case 2: return fromIds({1322, 1414, 1240}, load);
    case 3: return fromIds({1325, 1417, 1205}, load);
    case 4: return fromIds({1370, 1421, 1213}, load);
    case 5: return fromIds({1327, 1419, 1206}, load);
    case 6: return fromIds({7002, 7003, 1207}, load);
    case 7: return fromIds({7011, 7012, 1210}, load);
    case 8: return fromIds({7013, 7014, 1240}, load);
    case 10: return fromIds({1324, 1416, kKeepPicture}, load);
    case 12: return fromIds({1326, 1418, 1206}, load);
    case 20: case 21: case 22: case 23: return blank();
    default: return fromIds(kFallback, load);
    }
}

PopupChoice statusCover(const PopupSection& s, const PopupStrings& load)
{
    const int v = s.valueCode;
    if (v & 0x01) return fromIds({1333, 1405, 1229}, load);
    if (v & 0x80) return fromIds({1334, 1406, 1236}, load);
    if (v & 0x60) return blank();
    if (v & 0x02) return fromIds({1329, 1401, 1229}, load);
    if (v & 0x04) return fromIds({1330, 1402, 1229}, load);
    if (v & 0x08) return fromIds({1331, 1403, 1229}, load);
    return fromIds(kFallback, load);
}

PopupChoice statusTray(const PopupSection& s, const PopupStrings& load)
{
    // The lowest set bit wins: code 6 has bits 1 and 2, so the title is string 1336 followed by
    // 1348.
    for (int bit = 0; bit < 4; ++bit)
        if (s.valueCode & (1 << bit)) return {load(1335 + bit) + load(1348), load(1550), 1237};
    return fromIds(kFallback, load);
}

// An unmatched code ends blank rather than in the fallback. For 0x40 only an LED panel has its own
// description, 7022.
PopupChoice statusWarning(const PopupSection& s, const PopupStrings& load)
{
    const int v = s.valueCode, column = panelColumn(s.display);
    if (v & 0x01) return fromIds({2106, 2107, 1222}, load);
    if (v & 0x02) return fromIds({2108, byPanel({2109, 2109, 5516, 5536, 7015}, column), 1245}, load);
    if (v & 0x04) return fromIds({2110, byPanel({2111, 2111, 5517, 5536, 7015}, column), 1246}, load);
    if (v & 0x38) return blank();
    if (v & 0x40) return fromIds({7018, byPanel({7019, 7022, 7019, 7019, 7019}, column), 1247}, load);
    return blank();
}

PopupChoice statusPrinterState(const PopupSection& s, const PopupStrings& load)
{
    switch (s.valueCode) {
    case 128: return fromIds({1049, 1050, 1211}, load);
    case 129:
        OutputDebugStringA("--------------------------PRINT_STATUS_PAUSE-------------\n");
        return fromIds({1039, 1040, 1217}, load);
    case 130: return fromIds({1043, 1044, 1225}, load);
    case 131: return fromIds({1045, 1046, 1220}, load);
    case 132: return fromIds({1047, 1048, 1221}, load);
    case 133: return fromIds({1041, 1042, 1219}, load);
    case 134: return fromIds({1029, 1030, 1212}, load);
    case 136: return fromIds({1007, 1015, 1211}, load);
    case 144: return fromIds({2209, 2229, 1211}, load);
    case 145: return fromIds({2209, 2252, 1211}, load);
    case 146: return fromIds({2209, 2253, 1211}, load);
    case 147: return fromIds({7020, 7021, 1211}, load);
    default: return fromIds(kFallback, load);
    }
}

PopupChoice statusColour(const PopupSection& s, const PopupStrings& load)
{
    const int v = s.valueCode;
    if (v == 1) return fromIds({20020, 2221, 1207}, load);
    if (v == 2) return fromIds({20000, 2221, 1207}, load);
    // The two ranges count on from their first ids: 3 gives 20001 and 2222, 9 gives 20007 and
    // 2228, 10 gives 20008 and 2230, 21 gives 20019 and 2241. Description 2229 is skipped, as
    // printer state 144 uses it.
    if (v >= 3 && v <= 9) return fromIds({UINT(20001 + v - 3), UINT(2222 + v - 3), 1207}, load);
    if (v >= 10 && v <= 21) return fromIds({UINT(20008 + v - 10), UINT(2230 + v - 10), 1207}, load);
    return fromIds(kFallback, load);
}

PopupChoice chooseByClass(const PopupSection& s, const PopupStrings& load)
{
    // Status is matched as a whole number although most classes are powers of two: 3 takes the
    // fallback, not class 1 or 2.
    switch (s.status) {
    case 1: return statusFault(s, load);
    case 2: return statusPaperPath(s, load);
    case 4: return statusToner(s, load);
    case 8: return statusPaper(s, load);
    case 16: return statusJam(s, load);
    case 32: return statusCover(s, load);
    case 64: return statusTray(s, load);
    case 126:
        OutputDebugStringA("--------------------------PRINT_STATUS_POWEROFF-------------\n");
        return fromIds({1025, 1026, 1218}, load);
    case 128: return statusWarning(s, load);
    case 240: return statusPrinterState(s, load);
    case 256: return statusColour(s, load);
    default: return fromIds(kFallback, load);
    }
}

// The listed classes keep their own display, so the overlay reaches 128, 240 and classes not
// listed, such as 0. Within 240 the six codes keep theirs too: 129 stays, 128 is replaced.
bool overlayApplies(const PopupSection& s)
{
    if (s.tonerLow == 0) return false;
    for (int status : {1, 2, 4, 8, 16, 32, 64, 126, 256})
        if (s.status == status) return false;
    if (s.status == 240)
        for (int value : {129, 130, 134, 144, 145, 147})
            if (s.valueCode == value) return false;
    return true;
}

// Replaces title, description and picture together. 5 gives strings 3104 and 1060 with picture
// 1231; 16 gives 3115, 1061 and 1243; 17 gives 3116, 1062 and 1244. 48 keeps only its 0x20 bit for
// the title, giving 3132, with 1060 and 1224.
void applyTonerLow(const PopupSection& s, const PopupStrings& load, PopupChoice& choice)
{
    const int t = s.tonerLow;
    choice.title = load(t <= 31 ? UINT(3099 + t) : UINT(3100 + (t & 0xE0)));
    Outcome rest{};
    if (t >= 32 && t <= 752 && t != 512) rest = {0, 1060, 1224};
    else if ((t & 0xFF) < 16) rest = {0, 1060, 1231};
    else if ((t & 0xFF) == 16) rest = {0, 1061, 1243};
    else rest = {0, 1062, 1244};
    choice.description = load(rest.description);
    choice.picture = rest.picture;
}

std::u16string cut(std::u16string text, size_t limit)
{
    if (text.size() > limit) text.resize(limit);
    return text;
}

}  // namespace

PopupSection ReadPopupSection(std::u16string_view file, std::u16string_view printer)
{
    namespace key = statusfile::key;
    auto number = [&](std::u16string_view name) { return statusfile::ReadStatusNumber(file, printer, name, 0); };
    auto text = [&](std::u16string_view name, std::u16string_view fallback, size_t limit) {
        return statusfile::ReadStatusText(file, printer, name, fallback, limit);
    };
    PopupSection s;
    s.status = number(key::Status);
    s.valueCode = number(key::ValueCode);
    s.tonerLow = number(key::TonerLow);
    s.display = number(key::Display);
    s.fatalError = static_cast<WORD>(number(key::FatalError) & 0xFFFF);
    s.cartridge = text(key::Cartridge, u"0-0", kSectionTextChars);
    s.model = text(key::Model, u"0", kSectionTextChars);
    s.tonerStatus = text(key::TonerStatus, u"0-0-0-0", kSectionTextChars);
    const char16_t* remain[4] = {key::CTonerRemain, key::MTonerRemain, key::KTonerRemain, key::YTonerRemain};
    for (int i = 0; i < 4; ++i) s.tonerRemain[i] = text(remain[i], u"", kPopupTonerChars);
    return s;
}

std::array<int, 2> SplitCartridge(std::u16string_view text)
{
    // Without this test "-8" would split into 0 and 8.
    if (!text.empty() && text.front() == u'-') return {0, 0};
    return splitAtDash<2>(text);
}

std::array<int, 4> SplitTonerStatus(std::u16string_view text) { return splitAtDash<4>(text); }

bool HasModelPictures(std::u16string_view model)
{
    // Looks for the name anywhere in the text, so words before or after it do not matter.
    for (std::u16string_view name : {u"KQM4165DN", u"KQM4165ADN", u"KQP4165DN", u"KRP7300DN", u"KRM7300ADN"})
        if (model.find(name) != std::u16string_view::npos) return true;
    return false;
}

PopupChoice ChoosePopupDisplay(const PopupSection& section, const PopupStrings& load)
{
    PopupChoice choice = chooseByClass(section, load);
    if (overlayApplies(section)) applyTonerLow(section, load, choice);
    choice.title = cut(std::move(choice.title), kPopupTitleChars);
    choice.description = cut(std::move(choice.description), kPopupDescriptionChars);
    return choice;
}

int PictureResourceNumber(int picture, bool modelPictures, int panelKind)
{
    // The offsets add up: 1210 for such a model with an LCD panel is 1210 + 48 + 100 = 1358. Kinds
    // 0 and 1 add nothing. Callers keep kKeepPicture out, since the sum would no longer be -1.
    if (modelPictures) picture += 48;
    if (panelKind == 2) picture += 100;
    else if (panelKind == 3) picture += 300;
    else if (panelKind == 4) picture += 200;
    return picture;
}

std::array<std::u16string, 4> TonerValuesShown(const std::array<std::u16string, 4>& remain, bool percentFirst,
                                              const PopupStrings& load)
{
    std::array<std::u16string, 4> shown;
    for (int i = 0; i < 4; ++i)
        shown[i] = cut(percentFirst ? u"%" + remain[i] : remain[i] + u"%", kPopupTonerChars);
    // Index 2 is K. A bare sign means that K's value was empty, and then the other three values
    // are dropped as well.
    if (shown[2] == u"%") shown.fill(cut(load(1012), kPopupTonerChars));
    return shown;
}

// Values 10, 20, 30 and 40 kept as C, M, K, Y come out in the order 10, 20, 40, 30.
std::u16string TonerLine(const PopupSection& section, const std::array<std::u16string, 4>& shown,
                         const PopupStrings& load)
{
    if (section.status == 126 || (section.status == 240 && (section.valueCode == 128 || section.valueCode == 129)))
        return cut(load(1012), kPopupTonerLineChars);
    // C, M, Y, K in the line; the values are kept as C, M, K, Y.
    std::u16string line = load(5000) + u":" + shown[0] + u"  " + load(5001) + u":" + shown[1] + u"  " + load(5002) +
                          u":" + shown[3] + u"  " + load(5003) + u":" + shown[2];
    return cut(std::move(line), kPopupTonerLineChars);
}

PopupView FirstRefreshView(std::u16string_view file, std::u16string_view printer, bool percentFirst,
                           const PopupStrings& load)
{
    const PopupSection section = ReadPopupSection(file, printer);
    PopupChoice choice = ChoosePopupDisplay(section, load);
    PopupView view{std::move(choice.title), std::move(choice.description), kKeepPicture, {}};
    if (choice.picture != kKeepPicture)
        view.picture = PictureResourceNumber(choice.picture, HasModelPictures(section.model), section.display);
    view.tonerLine = TonerLine(section, TonerValuesShown(section.tonerRemain, percentFirst, load), load);
    return view;
}
