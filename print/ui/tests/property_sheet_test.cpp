// The two property sheets through the common property sheet's host: the pages each adds, the header,
// the result, the sheet shown and driven, and the document settings without a sheet.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "compstui/sheet_host.h"
#include "driverui/exports.h"
#include "fs/test_root.h"
#include "module/library.h"
#include "record_fixture.h"
#include "registry/registry.h"
#include "spool/spool_admin.h"
#include "base/message_box.h"
#include "spool/winspool.h"
#include "ui/dialog.h"
#include "ui/uitest.h"

namespace driverui {
namespace {

using ps::compstui::AddedPage;
using ps::compstui::SheetHost;

// Drives the driver's two property sheet entry points the way the common property sheet does, with
// SheetHost playing the calling side. SetUp registers a driver and a queue, installs the library
// with its resource libraries in the sandbox, loads that copy and fetches both entry points from
// it. A test then fills a header, gives its address to a host and goes through init, infoHeader,
// setResult and destroy, checking the pages and the output record. Two derived fixtures repeat
// tests with parameters: one for the button that closes the sheet, one for the resource libraries
// present.
class PropertySheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the queue refers to the driver by name, and the printer can be opened
        // only once the queue exists.
        ASSERT_TRUE(ps::spool::addDriver(driver, u"krm7300gdi.dll", u"krm7300gdiui.dll"));
        ASSERT_TRUE(ps::spool::addQueue(queue, driver, u"FILE:"));
        ASSERT_TRUE(OpenPrinterW(queue.data(), &printer, nullptr));
        library = testing::installDriverUi(DRIVERUI_LIBRARY);
        // The installed copy is loaded, not the built one, because later tests remove and rename
        // the resource libraries lying beside it.
        module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        documentSheets = reinterpret_cast<decltype(&DrvDocumentPropertySheets)>(dlsym(module, "DrvDocumentPropertySheets"));
        deviceSheets = reinterpret_cast<decltype(&DrvDevicePropertySheets)>(dlsym(module, "DrvDevicePropertySheets"));
        ASSERT_TRUE(documentSheets && deviceSheets);
    }
    void TearDown() override
    {
        // Drops any dialog step still registered, so a sheet that never opened cannot leave its
        // click to the next test.
        ps::ui::test::clearSteps();
        // TearDown also runs after a fatal failure in SetUp, so the module and the printer may
        // still be null here.
        if (module) dlclose(module);
        if (printer) ClosePrinter(printer);
    }
    // Passes the header by address, so the header must outlive the host that uses it; the
    // reference parameter refuses temporaries.
    LPARAM of(auto& header) { return reinterpret_cast<LPARAM>(&header); }

    ps::fs::ScopedTestRoot root;
    testing::ScopedSettingsWorld world;
    std::u16string driver = u"VEXO KRM7300ADN Series";
    std::u16string queue = u"Test Queue";
    HANDLE printer = nullptr;
    std::filesystem::path library;
    void* module = nullptr;
    decltype(&DrvDocumentPropertySheets) documentSheets = nullptr;
    decltype(&DrvDevicePropertySheets) deviceSheets = nullptr;
};

TEST_F(PropertySheets, DocumentSheetAddsItsFivePagesAndCommitsIntoTheOutputRecord)
{
    XPSDEVMODE out{};
    // The input record is null and DM_COPY asks for output, so the settings written to out do not
    // come from a caller's record.
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, queue.data(), nullptr, &out.dmPublic, sizeof out, DM_COPY};
    SheetHost host(documentSheets, of(header));
    ASSERT_EQ(host.init(), 1);
    const DWORD common = PSP_USEICONID | PSP_HASHELP | PSP_USETITLE | PSP_USEFUSIONCONTEXT;
    // The comparison covers order as well as content; the first page alone adds PSP_USECALLBACK to
    // the common flags.
    EXPECT_EQ(host.pages(), (std::vector<AddedPage>{{111, u"General", common | PSP_USECALLBACK},
                                                    {693, u"Paper", common},
                                                    {626, u"Layout", common},
                                                    {1069, u"Quality", common},
                                                    {645, u"Watermark", common}}));
    PROPSHEETUI_INFO_HEADER title{};
    ASSERT_EQ(host.infoHeader(title), 1);
    EXPECT_EQ(title.Flags, PSUIHDRF_PROPTITLE);
    EXPECT_EQ(title.IconID, 64082u);
    EXPECT_EQ(std::u16string(title.pTitle), queue);

    ASSERT_EQ(host.setResult(CPSUI_OK), 1);
    EXPECT_EQ(host.result(), CPSUI_OK);
    EXPECT_EQ(std::u16string(out.dmPublic.dmDeviceName), driver);
    // The public DEVMODEW takes 220 bytes, so this reads the start of the private part and shows
    // that both parts were written.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(&out) + 220, "CIDG", 4), 0);
    EXPECT_EQ(host.destroy(), 1);
}

TEST_F(PropertySheets, RefusedPageEndsTheAddingAndNoPageAtAllFails)
{
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, queue.data(), nullptr, nullptr, 0, 0};
    SheetHost two(documentSheets, of(header));
    // Pages are refused from index 2 on, so the first two stay. A partly filled sheet still counts
    // as a success; only a sheet with no page at all makes init return -1.
    two.refuseFrom(2);
    ASSERT_EQ(two.init(), 1);
    EXPECT_EQ(two.pages().size(), 2u);

    SheetHost none(documentSheets, of(header));
    none.refuseFrom(0);
    EXPECT_EQ(none.init(), -1);
    // A null header address must be reported as a failure too.
    SheetHost noHeader(documentSheets, 0);
    EXPECT_EQ(noHeader.init(), -1);
}

TEST_F(PropertySheets, DeviceSheetAddsTwoPagesAndCommitsWithoutASheetResult)
{
    DEVICEPROPERTYHEADER header{sizeof header, 0, printer, queue.data()};
    SheetHost host(deviceSheets, of(header));
    ASSERT_EQ(host.init(), 1);
    const DWORD common = PSP_USEICONID | PSP_HASHELP | PSP_USETITLE | PSP_USEFUSIONCONTEXT;
    EXPECT_EQ(host.pages(), (std::vector<AddedPage>{{651, u"Device", common | PSP_USECALLBACK}, {1077, u"About", common}}));
    EXPECT_EQ(host.setResult(CPSUI_OK), 1);
    // The commit succeeds yet leaves no result with the host, unlike the document sheet, which
    // sets CPSUI_OK.
    EXPECT_EQ(host.result(), std::nullopt);
    EXPECT_EQ(host.destroy(), 1);
    // Without sheet information this entry point fails, whereas the document one answers with a
    // size or copies settings.
    EXPECT_EQ(deviceSheets(nullptr, 0), -1);
}

// The shown sheet, closed by OK or Cancel through the input path once its modal loop is idle.
struct ShownCase {
    // The control ID of the button to click, which GetDlgItem looks up in the sheet.
    int button;
    // What the host's show returns: above zero for OK, zero for Cancel.
    INT_PTR shown;
    LONG answer;  // DocumentPropertiesW's
};

class ShownSheet : public PropertySheets, public ::testing::WithParamInterface<ShownCase> {
protected:
    void closeWith(int button)
    {
        // Must be registered before the sheet is shown, because showing it blocks until it closes.
        // The button is captured by value since the step runs after closeWith has returned.
        // "#32770" is the system's dialog window class.
        ps::ui::test::onDialog(u"#32770", [button](HWND sheet) { ps::ui::test::click(GetDlgItem(sheet, button)); });
    }
};

TEST_P(ShownSheet, HostShowsThePagesAndOkCommits)
{
    XPSDEVMODE out{};
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, queue.data(), nullptr, &out.dmPublic, sizeof out,
                                  DM_IN_PROMPT | DM_OUT_BUFFER};
    SheetHost host(documentSheets, of(header));
    ASSERT_EQ(host.init(), 1);
    PROPSHEETUI_INFO_HEADER title{};
    host.infoHeader(title);
    closeWith(GetParam().button);
    INT_PTR shown = host.show(nullptr, title);
    EXPECT_EQ(shown, GetParam().shown);
    // The commit is sent only after OK. With Cancel nothing is committed, so the host has no
    // result and the zeroed record keeps its empty device name.
    if (shown > 0) host.setResult(CPSUI_OK);
    EXPECT_EQ(host.result(), shown > 0 ? std::optional<LONG_PTR>(CPSUI_OK) : std::nullopt);
    EXPECT_EQ(std::u16string(out.dmPublic.dmDeviceName), shown > 0 ? driver : u"");
}

TEST_P(ShownSheet, DocumentPropertiesPromptsThroughTheCommonPropertySheet)
{
    XPSDEVMODE out{};
    // Here DocumentPropertiesW creates and runs the sheet itself, so the test only prepares the
    // click and reads the answer.
    closeWith(GetParam().button);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, queue.data(), &out.dmPublic, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
              GetParam().answer);
    // Only a sheet ended by OK writes the caller's record.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(&out) + 220, "CIDG", 4) == 0, GetParam().answer == IDOK);
}

// OK makes show return 1 and DocumentPropertiesW return IDOK; Cancel gives 0 and IDCANCEL.
INSTANTIATE_TEST_SUITE_P(OkAndCancel, ShownSheet, ::testing::Values(ShownCase{IDOK, 1, IDOK}, ShownCase{IDCANCEL, 0, IDCANCEL}));

TEST_F(PropertySheets, WithoutSheetInformationTheSizeOrTheSettings)
{
    // With no records and no flags the call is a size query: the size comes back both as the
    // return value and in cbOut.
    DOCUMENTPROPERTYHEADER query{sizeof query, 0, printer, queue.data(), nullptr, nullptr, 0, 0};
    EXPECT_EQ(documentSheets(nullptr, reinterpret_cast<LPARAM>(&query)), 5608);
    EXPECT_EQ(query.cbOut, 5608u);
    XPSDEVMODE out{};
    // The input carries the device name "KRM Test" and colour. The output must keep the colour but
    // bear the queue's driver name.
    XPSDEVMODE in = testing::defaultRecord();
    in.dmPublic.dmColor = DMCOLOR_COLOR;
    DOCUMENTPROPERTYHEADER copy{sizeof copy, 0, printer, queue.data(), &in.dmPublic, &out.dmPublic, sizeof out, DM_COPY};
    EXPECT_EQ(documentSheets(nullptr, reinterpret_cast<LPARAM>(&copy)), 1);
    EXPECT_EQ(std::u16string(out.dmPublic.dmDeviceName), driver);
    EXPECT_EQ(out.dmPublic.dmColor, DMCOLOR_COLOR);
}

TEST_F(PropertySheets, DriverWithoutTheColourPrefixGivesMonochrome)
{
    // The same library files are registered under another driver name, so that name alone accounts
    // for the colour request coming back as monochrome.
    ASSERT_TRUE(ps::spool::addDriver(u"Tavrin KQP3310 Series PCL", u"krm7300gdi.dll", u"krm7300gdiui.dll"));
    ASSERT_TRUE(ps::spool::addQueue(u"Mono", u"Tavrin KQP3310 Series PCL", u"FILE:"));
    HANDLE mono = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Mono"), &mono, nullptr));
    XPSDEVMODE out{};
    XPSDEVMODE in = testing::defaultRecord();
    in.dmPublic.dmColor = DMCOLOR_COLOR;
    DOCUMENTPROPERTYHEADER copy{sizeof copy, 0, mono, const_cast<LPWSTR>(u"Mono"), &in.dmPublic, &out.dmPublic, sizeof out, DM_COPY};
    EXPECT_EQ(documentSheets(nullptr, reinterpret_cast<LPARAM>(&copy)), 1);
    EXPECT_EQ(out.dmPublic.dmColor, DMCOLOR_MONOCHROME);
    // TearDown closes only the fixture's own printer, so this handle is closed here.
    ClosePrinter(mono);
}

// Without the language libraries the context is made but no template is found; without the picture
// library no context is made. Either way the sheet has no page.
TEST_F(PropertySheets, MissingLibrariesRefuseTheSheets)
{
    std::filesystem::path folder = library.parent_path();
    for (const char* language : {"krm7300gdiuienus.dll.so", "krm7300gdiuide.dll.so"}) std::filesystem::remove(folder / language);
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, queue.data(), nullptr, nullptr, 0, 0};
    SheetHost noTemplates(documentSheets, of(header));
    EXPECT_EQ(noTemplates.init(), -1);
    EXPECT_TRUE(noTemplates.pages().empty());

    // The language libraries are still gone at this point, so this stage runs without either kind.
    std::filesystem::remove(folder / "krm7300gdiuiResBmp.dll.so");
    SheetHost noPictures(documentSheets, of(header));
    EXPECT_EQ(noPictures.init(), -1);
    EXPECT_TRUE(noPictures.pages().empty());
}

// Setup's "Suffix" names a language whose library is missing: the sheet's library is the first of the
// four candidates present, in order.
class ResourceFallback : public PropertySheets, public ::testing::WithParamInterface<std::vector<const char*>> {};

TEST_P(ResourceFallback, FirstPresentCandidateServesTheSheet)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\VEXO KRM7300ADN Series", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string suffix = u"ru";
    // Six bytes are two characters and the terminator, at two bytes each.
    RegSetValueExW(key, u"Suffix", 0, REG_SZ, reinterpret_cast<const BYTE*>(suffix.c_str()), 6);
    RegCloseKey(key);
    std::filesystem::path folder = library.parent_path();
    // One language library is kept under a name that is no candidate and serves as the source of
    // every copy. All candidates then have the same content, and only the file name tells which
    // one was loaded.
    std::filesystem::rename(folder / "krm7300gdiuienus.dll.so", folder / "texts.so");
    std::filesystem::remove(folder / "krm7300gdiuide.dll.so");
    // The parameters are the names as Windows code sees them; on disk each has ".so" appended.
    for (const char* present : GetParam()) std::filesystem::copy_file(folder / "texts.so", folder / (std::string(present) + ".so"));

    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, queue.data(), nullptr, nullptr, 0, 0};
    SheetHost host(documentSheets, of(header));
    ASSERT_EQ(host.init(), 1);
    PROPSHEETUI_INFO_HEADER info{};
    host.infoHeader(info);
    WCHAR path[260];
    // The header's hInst is the module the sheet takes its resources from, so its path reveals the
    // chosen library. The part after the last backslash must equal the first name in the parameter
    // list.
    ASSERT_GT(GetModuleFileNameW(reinterpret_cast<HMODULE>(info.hInst), path, 260), 0u);
    std::u16string loaded(path);
    EXPECT_EQ(ps::to_utf8(loaded.substr(loaded.find_last_of(u'\\') + 1)), GetParam().front());
}

// The leading candidate disappears from one list to the next, so the expected library moves from
// ru to ui, enus and finally zhcn.
INSTANTIATE_TEST_SUITE_P(Russian, ResourceFallback,
                         ::testing::Values(std::vector<const char*>{"krm7300gdiuiru.dll", "krm7300gdiuiui.dll", "krm7300gdiuienus.dll"},
                                           std::vector<const char*>{"krm7300gdiuiui.dll", "krm7300gdiuienus.dll", "krm7300gdiuizhcn.dll"},
                                           std::vector<const char*>{"krm7300gdiuienus.dll", "krm7300gdiuizhcn.dll"},
                                           std::vector<const char*>{"krm7300gdiuizhcn.dll"}));

}  // namespace
}  // namespace driverui
