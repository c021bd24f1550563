// The pure rules: save types, manual-duplex order, the PNG resolution patch, the language tables, the ini
// and settings paths and TW_FIX32.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/crash_dump.h"
#include "common/family_ini.h"
#include "language.h"
#include "save_rules.h"
#include "scanbench_app.h"
#include "scanbench_dlg.h"

namespace scanbench {
namespace {

// Feeds literal inputs to small functions and compares what they return with values worked out by
// hand, so no window, device or file on disk is needed. The PNG tests build their file in memory:
// chunk makes the pieces and findIn hands them to findPhysChunk through a read callback, while
// patchedPhys is compared with its finished bytes. The tests keep no state between them and can
// run in any order.
TEST(SaveRules, SaveTypeTable)
{
    // Upper and lower case count alike. The last dot of the whole path decides, even one in a
    // folder name: "C:\v1.2\noext" gets the catch-all type, while "noext" has no dot and gets
    // none.
    struct Case {
        const char16_t* path;
        int type;   // -1: no type
    } cases[] = {
        {u"C:\\s\\Scan.JPEG", kSaveJpeg}, {u"scan.Tif", kSaveTiff}, {u"scan.pdf(公文)", kSaveOfficialPdf},
        {u"scan.PDF(公文)", kSaveOfficialPdf}, {u"a.bmp", kSaveBmp}, {u"a.PNG", kSavePng}, {u"a.jpg", kSaveJpeg},
        {u"a.tiff", kSaveTiff}, {u"a.Pdf", kSavePdf}, {u"a.ofd", kSaveOfd}, {u"report.docx", kSaveDocx},
        {u"a.xls", kSaveXls}, {u"a.xlsx", kSaveXlsx}, {u"a.pptx", kSavePptx}, {u"a.txt", kSaveTxt},
        {u"a.rtf", kSaveOtherOffice}, {u"C:\\v1.2\\noext", kSaveOtherOffice}, {u"noext", -1}, {u"", -1},
    };
    for (const auto& c : cases) {
        auto type = saveTypeOf(c.path);
        EXPECT_EQ(type ? static_cast<int>(*type) : -1, c.type);
    }
}

// The second argument is the number of fronts; what follows them are the backs, last sheet first.
// With 3 fronts and 2 backs, R1 belongs to F3 and R2 to F2, so F1 is left without a back.
TEST(SaveRules, ManualDuplexOrder)
{
    using Pages = std::vector<std::u16string>;
    EXPECT_EQ(reorderManualDuplex({u"F1", u"F2", u"F3", u"R1", u"R2"}, 3), (Pages{u"F1", u"F2", u"R2", u"F3", u"R1"}));
    EXPECT_EQ(reorderManualDuplex({u"F1", u"F2", u"R1", u"R2"}, 2), (Pages{u"F1", u"R2", u"F2", u"R1"}));
    EXPECT_EQ(reorderManualDuplex({u"F1", u"F2", u"F3"}, 3), (Pages{u"F1", u"F2", u"F3"}));   // no backs scanned
    // A front count of 0 leaves the list as it was.
    EXPECT_EQ(reorderManualDuplex({u"F1", u"F2", u"F3"}, 0), (Pages{u"F1", u"F2", u"F3"}));
}

// Pages are taken in turn from the front and the back until the two meet. With 7 pages the middle
// one, index 3, comes last and only once.
TEST(SaveRules, InterleavedOfficePageOrder)
{
    EXPECT_EQ(interleavedOrder(7), (std::vector<size_t>{0, 6, 1, 5, 2, 4, 3}));
    EXPECT_EQ(interleavedOrder(4), (std::vector<size_t>{0, 3, 1, 2}));
    EXPECT_EQ(interleavedOrder(1), (std::vector<size_t>{0}));
    EXPECT_TRUE(interleavedOrder(0).empty());
}

TEST(SaveRules, OfficeTiffAndOcrCommandLine)
{
    // The extension after the last "." is replaced whatever its length: "scan.rtf" does not become "stif".
    EXPECT_EQ(officeTiffName(u"C:\\Scans\\my report.docx"), u"C:\\Scans\\my report.tif");
    EXPECT_EQ(officeTiffName(u"C:\\Scans\\scan.rtf"), u"C:\\Scans\\scan.tif");
    // The file name has no dot here, so the one in the folder "a.b" must stay and ".tif" is
    // appended.
    EXPECT_EQ(officeTiffName(u"C:\\a.b\\scan"), u"C:\\a.b\\scan.tif");
    // Blanks inside a path become "*", which keeps the double blanks unambiguous as separators
    // between the three fields.
    EXPECT_EQ(ocrCommandLine(u"C:\\Program Files\\Glyphor.dll", u"C:\\Temp\\my report.tif", 7),
              u"C:\\Program*Files\\Glyphor.dll  C:\\Temp\\my*report.tif  7");
    EXPECT_EQ(ocrCommandLine(u"G.dll", u"a.tif", 12), u"G.dll  a.tif  12");
    // The OCR program's document: the type's extension, "PDF" for any other.
    const std::pair<int, std::u16string_view> documents[] = {
        {kSaveDocx, u"docx"}, {kSaveXls, u"xls"}, {kSaveXlsx, u"xlsx"}, {kSavePptx, u"pptx"}, {kSaveTxt, u"txt"},
        {kSaveOtherOffice, u"PDF"}};
    for (auto [type, extension] : documents) EXPECT_EQ(ocrDocumentExtension(type), extension) << type;
    EXPECT_EQ(withExtension(u"C:\\tiffs\\scan.tif", u"PDF"), u"C:\\tiffs\\scan.PDF");
}

// The suffix after the extension is dropped and the extension comes out in lower case, even from
// "PDF". A path without the suffix passes through unchanged.
TEST(SaveRules, OfficialPdfPath)
{
    EXPECT_EQ(officialPdfPath(u"C:\\s\\scan.pdf(公文)"), u"C:\\s\\scan.pdf");
    EXPECT_EQ(officialPdfPath(u"C:\\s\\scan.PDF(公文)"), u"C:\\s\\scan.pdf");
    EXPECT_EQ(officialPdfPath(u"C:\\s\\scan.pdf"), u"C:\\s\\scan.pdf");
}

// Lays out one PNG chunk: the data length in big-endian order, the four type letters, the data and
// four zero bytes where the CRC belongs. The length counts the data alone, so 13 bytes of data
// make a chunk of 25. The zero CRC is enough here because the search is expected to find chunks
// without a valid one.
std::vector<uint8_t> chunk(const char* type, std::vector<uint8_t> data)
{
    std::vector<uint8_t> out{uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8),
                             uint8_t(data.size())};
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(type[i]));
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), 4, 0);
    return out;
}

std::optional<uint64_t> findIn(const std::vector<uint8_t>& file)
{
    return findPhysChunk(
        [&](uint64_t at, std::span<uint8_t> into) {
            // A read past the end fails as a whole instead of copying a part; one that ends
            // exactly at the last byte succeeds.
            if (at + into.size() > file.size()) return false;
            std::memcpy(into.data(), file.data() + at, into.size());
            return true;
        },
        file.size());
}

TEST(SaveRules, PhysIsFoundByWalkingTheChunks)
{
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto add = [&](std::vector<uint8_t> c) { png.insert(png.end(), c.begin(), c.end()); };
    add(chunk("IHDR", std::vector<uint8_t>(13)));
    // Image data that holds the bytes "pHYs" must not be taken for the chunk.
    add(chunk("IDAT", {'x', 'p', 'H', 'Y', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The expected offset is that of the chunk's length field, not of its type: 8 signature bytes,
    // 25 for IHDR and 29 for IDAT give 62. A plain byte search would stop at the letters inside
    // IDAT, at 42.
    const uint64_t physAt = png.size();
    add(chunk("pHYs", std::vector<uint8_t>(9, 0)));
    add(chunk("IEND", {}));
    EXPECT_EQ(findIn(png), physAt);
    // With the first signature byte gone, the same chunks must no longer be searched.
    png[0] = 0;
    EXPECT_EQ(findIn(png), std::nullopt);
}

TEST(SaveRules, PatchedPhysCarriesTheResolutionAndItsCrc)
{
    // Dots per inch divided by 0.0254 and rounded: 300 gives 11811.02, 600 gives 23622.05.
    EXPECT_EQ(pixelsPerMetre(300), 11811u);
    EXPECT_EQ(pixelsPerMetre(600), 23622u);
    // The 17 bytes are type, data and CRC without the length, so they belong four bytes after the
    // offset findPhysChunk returns. 11811 is 0x2E23, stored big-endian for both axes.
    auto bytes = patchedPhys(11811, 1);
    // pHYs 11811 x 11811, unit 1: the CRC-32 of its type and data as the PNG standard computes it.
    std::vector<uint8_t> expected{'p', 'H', 'Y', 's', 0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1, 0x78, 0xA5, 0x3F, 0x76};
    EXPECT_EQ(bytes, expected);
}

// Names, language ids and indexes do not map back and forth evenly, and these cases pin the uneven
// spots. Names are matched with their exact case. "Finnish" is unknown by name, yet id 1035 leads
// to index 13, whose progress thread and tag are English.
TEST(Language, Tables)
{
    EXPECT_EQ(languageIndexOfName(u"Arabic"), 10);
    EXPECT_EQ(languageIndexOfName(u"arabic"), kUnknownLanguage);
    EXPECT_EQ(languageIndexOfName(u"Finnish"), kUnknownLanguage);
    EXPECT_EQ(languageIndexOfName(u"Dutch"), kUnknownLanguage);
    EXPECT_EQ(languageIndexOfLangId(1035), 13);   // a Finnish default
    EXPECT_EQ(LanguageIndexToLcid(13), 1035u);
    EXPECT_EQ(progressThreadLanguage(13), 1033);
    // Index 22 yields 1042, but 1042 does not lead back to 22.
    EXPECT_EQ(languageIndexOfLangId(1042), 1);    // Korean falls to English here
    EXPECT_EQ(LanguageIndexToLcid(22), 1042u);
    EXPECT_EQ(progressThreadLanguage(22), 1042);
    EXPECT_EQ(progressThreadLanguage(16), 2068);
    EXPECT_EQ(LanguageIndexToLcid(31), 1033u);
    EXPECT_STREQ(languageTag(13), "enus");
    EXPECT_STREQ(languageTag(21), "he");
}

TEST(StartRules, IniPathCutsTheProgramsTail)
{
    // The last 7 characters, "APP.exe", are cut and the rest of the file name, "TST", names the
    // ini.
    EXPECT_EQ(common::familyIniPath(u"C:\\Windows", u"C:\\Prog\\TSTAPP.exe", 7), u"C:\\Windows\\TST.ini");
    // Without a folder in the program path, or with nothing left after the cut, the result is
    // empty.
    EXPECT_EQ(common::familyIniPath(u"C:\\Windows", u"TSTAPP.exe", 7), u"");
    EXPECT_EQ(common::familyIniPath(u"C:\\Windows", u"C:\\APP.exe", 7), u"");
}

TEST(StartRules, SettingsPath)
{
    EXPECT_EQ(saveSettingsPath(u"C:\\Users\\u\\AppData\\Roaming", u"\\VEXO\\Scan\\"),
              u"C:\\Users\\u\\AppData\\Roaming\\VEXO\\Scan\\imgSaveSettings.dat");
    // The parts are joined as they stand, so a setting without its final backslash runs into the
    // file name.
    EXPECT_EQ(saveSettingsPath(u"C:\\A", u"\\VEXO\\Scan"), u"C:\\A\\VEXO\\ScanimgSaveSettings.dat");
}

TEST(StartRules, CrashDumpNameTakesTheFolderAsItIs)
{
    // Month, day, hour, minute and second have one digit each, so the expected name also proves
    // the padding with zeros.
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 3;
    time.wDay = 7;
    time.wHour = 9;
    time.wMinute = 5;
    time.wSecond = 1;
    EXPECT_EQ(common::crashDumpPath(u"C:\\Temp\\", kCrashDumpStem, time), u"C:\\Temp\\VEXOXXXXScanApp_20260307-090501.dmp");
}

TEST(StartRules, Fix32ToFloat)
{
    // The low 16 bits are the signed whole part and the high 16 the fraction in 1/65536: 0x8000
    // adds 0.5 to 300. In the next case 0xFFFF is read as -1, with no fraction.
    EXPECT_EQ(FIX32ToFloat(300u | (0x8000u << 16)), 300.5f);
    EXPECT_EQ(FIX32ToFloat(0xFFFFu), -1.0f);
}

}  // namespace
}  // namespace scanbench
