// After-scan rules: the mail program's parameters, the delivered document of the office formats, the folder
// of a path, and the default mail client put back after the Outlook helper.
#include <gtest/gtest.h>

#include <cstring>

#include "after_scan.h"
#include "base/debug.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "registry/registry.h"
#include "save_rules.h"

namespace scanbench {
namespace {

void setText(char16_t (&field)[260], std::u16string_view text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), text.size() * sizeof(char16_t));
}

TEST(AfterScan, MailParametersQuoteEveryDeliveredFile)
{
    ImgSaveSettings settings{};
    setText(settings.szExtension, u"docx");
    const std::vector<std::u16string> files = {u"C:\\tiffs\\my report.tif", u"C:\\Scans\\b.jpg"};
    EXPECT_EQ(mailParameters({settings, files, u"", kSaveJpeg}), u" \"C:\\tiffs\\my report.tif\" \"C:\\Scans\\b.jpg\" ");
    // Office formats deliver the document: the extension after the last dot is replaced, never a "tif" of a
    // folder's name; type 12 delivers a PDF.
    EXPECT_EQ(mailParameters({settings, {files[0]}, u"", kSaveDocx}), u" \"C:\\tiffs\\my report.docx\" ");
    EXPECT_EQ(deliveredPath(u"C:\\tiffs\\scan.tif", kSaveOtherOffice, u"xyz"), u"C:\\tiffs\\scan.PDF");
    EXPECT_EQ(deliveredPath(u"C:\\a.b\\scan", kSaveTxt, u"txt"), u"C:\\a.b\\scan.txt");
}

TEST(AfterScan, FolderOfPath)
{
    WCHAR folder[260] = {};
    EXPECT_EQ(GetFolderOfPath(u"C:\\Program Files\\Mail\\mail.exe", folder), 0);
    EXPECT_EQ(std::u16string(folder), u"C:\\Program Files\\Mail\\");
    EXPECT_EQ(GetFolderOfPath(u"/usr/bin/mail", folder), 0);
    EXPECT_EQ(std::u16string(folder), u"/usr/bin/");
    EXPECT_EQ(GetFolderOfPath(u"mail.exe", folder), -1);
}

TEST(AfterScan, OutlookHelperPutsTheDefaultClientBack)
{
    ps::fs::ScopedTestRoot root;
    ps::clock::useVirtual(ps::clock::FileTime{133'000'000'000'000'000}, ps::clock::Mode::Auto);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Clients\\Mail", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr), ERROR_SUCCESS);
    const std::u16string before = u"Thunder";
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(before.c_str()),
                   static_cast<DWORD>((before.size() + 1) * 2));
    ImgSaveSettings settings{};
    setText(settings.szMailProgram, u"C:\\Program Files\\Outlook\\OUTLOOK.EXE");
    const std::vector<std::u16string> files = {u"C:\\Scans\\a.pdf"};
    const ULONGLONG start = GetTickCount64();
    ps::debug::clear();
    SentToEmail({settings, files, u"C:\\Scans\\a.pdf", kSavePdf});   // no mail helper is installed here
    EXPECT_GE(GetTickCount64() - start, 2000u);
    EXPECT_NE(ps::debug::contents().find("SentToEmail: UseMAPItoSendEmail: Failed to call MAPI"), std::string::npos);
    WCHAR value[128] = {};
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(value), before);
    RegCloseKey(key);
    ps::clock::useReal();
}

}  // namespace
}  // namespace scanbench
