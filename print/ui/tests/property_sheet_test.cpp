// The two property sheets against a recording sheet host: the pages each adds, the header, the
// result, and the document settings without a sheet.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "driverui/exports.h"
#include "fs/test_root.h"
#include "record_fixture.h"
#include "spool/spool_admin.h"
#include "spool/winspool.h"

namespace driverui {
namespace {

struct AddedPage {
    ULONG_PTR templateId;
    std::u16string title;
    DWORD flags;
    bool operator==(const AddedPage&) const = default;
};

// The common property sheet's part: it collects the pages and may refuse the n-th.
struct SheetHost {
    std::vector<AddedPage> pages;
    int refuseFrom = 1000;
    LONG_PTR result = -1;

    static LONG_PTR service(HANDLE sheet, UINT function, LPARAM param1, LPARAM param2)
    {
        auto* host = static_cast<SheetHost*>(sheet);
        if (function == CPSFUNC_SET_RESULT) {
            host->result = param2;
            return 1;
        }
        if (function != CPSFUNC_ADD_PROPSHEETPAGEW) return -1;
        if (static_cast<int>(host->pages.size()) >= host->refuseFrom) return 0;
        auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(param1);
        EXPECT_EQ(page->dwSize, sizeof(PROPSHEETPAGEW));
        host->pages.push_back({reinterpret_cast<ULONG_PTR>(page->pszTemplate),
                               (page->dwFlags & PSP_USETITLE) ? std::u16string(page->pszTitle) : u"", page->dwFlags});
        return static_cast<LONG_PTR>(host->pages.size());
    }
};

class PropertySheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ps::spool::addDriver(driver, u"krm7300gdi.dll", u"krm7300gdiui.dll"));
        ASSERT_TRUE(ps::spool::addQueue(queue, driver, u"FILE:"));
        ASSERT_TRUE(OpenPrinterW(queue.data(), &printer, nullptr));
        library = testing::installDriverUi(DRIVERUI_LIBRARY);
        module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        documentSheets = reinterpret_cast<decltype(&DrvDocumentPropertySheets)>(dlsym(module, "DrvDocumentPropertySheets"));
        deviceSheets = reinterpret_cast<decltype(&DrvDevicePropertySheets)>(dlsym(module, "DrvDevicePropertySheets"));
        ASSERT_TRUE(documentSheets && deviceSheets);
    }
    void TearDown() override
    {
        if (module) dlclose(module);
        if (printer) ClosePrinter(printer);
    }
    PROPSHEETUI_INFO info(LPARAM header, SheetHost& host, WORD reason)
    {
        PROPSHEETUI_INFO i{};
        i.cbSize = sizeof i;
        i.Version = PROPSHEETUI_INFO_VERSION;
        i.Reason = reason;
        i.hComPropSheet = &host;
        i.pfnComPropSheet = SheetHost::service;
        i.lParamInit = header;
        return i;
    }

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
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, queue.data(), nullptr, &out.dmPublic, sizeof out, DM_COPY};
    SheetHost host;
    PROPSHEETUI_INFO i = info(reinterpret_cast<LPARAM>(&header), host, PROPSHEETUI_REASON_INIT);
    ASSERT_EQ(documentSheets(&i, 0), 1);
    const DWORD common = PSP_USEICONID | PSP_HASHELP | PSP_USETITLE | PSP_USEFUSIONCONTEXT;
    EXPECT_EQ(host.pages, (std::vector<AddedPage>{{111, u"General", common | PSP_USECALLBACK},
                                                  {693, u"Paper", common},
                                                  {626, u"Layout", common},
                                                  {1069, u"Quality", common},
                                                  {645, u"Watermark", common}}));
    PROPSHEETUI_INFO_HEADER title{};
    title.cbSize = sizeof title;
    i.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    ASSERT_EQ(documentSheets(&i, reinterpret_cast<LPARAM>(&title)), 1);
    EXPECT_EQ(title.Flags, PSUIHDRF_PROPTITLE);
    EXPECT_EQ(title.IconID, 64082u);
    EXPECT_EQ(std::u16string(title.pTitle), queue);

    SETRESULT_INFO result{sizeof result, 0, nullptr, CPSUI_OK};
    i.Reason = PROPSHEETUI_REASON_SET_RESULT;
    ASSERT_EQ(documentSheets(&i, reinterpret_cast<LPARAM>(&result)), 1);
    EXPECT_EQ(host.result, CPSUI_OK);
    EXPECT_EQ(std::u16string(out.dmPublic.dmDeviceName), driver);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(&out) + 220, "CIDG", 4), 0);
    i.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(documentSheets(&i, 0), 1);
}

TEST_F(PropertySheets, RefusedPageEndsTheAddingAndNoPageAtAllFails)
{
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, queue.data(), nullptr, nullptr, 0, 0};
    SheetHost host;
    host.refuseFrom = 2;
    PROPSHEETUI_INFO i = info(reinterpret_cast<LPARAM>(&header), host, PROPSHEETUI_REASON_INIT);
    ASSERT_EQ(documentSheets(&i, 0), 1);
    EXPECT_EQ(host.pages.size(), 2u);
    i.Reason = PROPSHEETUI_REASON_DESTROY;
    documentSheets(&i, 0);

    SheetHost none;
    none.refuseFrom = 0;
    PROPSHEETUI_INFO j = info(reinterpret_cast<LPARAM>(&header), none, PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(documentSheets(&j, 0), -1);
    PROPSHEETUI_INFO noHeader = info(0, none, PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(documentSheets(&noHeader, 0), -1);
}

TEST_F(PropertySheets, DeviceSheetAddsTwoPages)
{
    DEVICEPROPERTYHEADER header{sizeof header, 0, printer, queue.data()};
    SheetHost host;
    PROPSHEETUI_INFO i = info(reinterpret_cast<LPARAM>(&header), host, PROPSHEETUI_REASON_INIT);
    ASSERT_EQ(deviceSheets(&i, 0), 1);
    ASSERT_EQ(host.pages.size(), 2u);
    EXPECT_EQ(host.pages[0].templateId, 651u);
    EXPECT_EQ(host.pages[0].title, u"Device");
    EXPECT_EQ(host.pages[1].templateId, 1077u);
    EXPECT_EQ(host.pages[1].title, u"About");
    i.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(deviceSheets(&i, 0), 1);
    EXPECT_EQ(deviceSheets(nullptr, 0), -1);
}

TEST_F(PropertySheets, WithoutSheetInformationTheSizeOrTheSettings)
{
    DOCUMENTPROPERTYHEADER query{sizeof query, 0, printer, queue.data(), nullptr, nullptr, 0, 0};
    EXPECT_EQ(documentSheets(nullptr, reinterpret_cast<LPARAM>(&query)), 5608);
    EXPECT_EQ(query.cbOut, 5608u);
    XPSDEVMODE out{};
    XPSDEVMODE in = testing::defaultRecord();
    in.dmPublic.dmColor = DMCOLOR_COLOR;
    DOCUMENTPROPERTYHEADER copy{sizeof copy, 0, printer, queue.data(), &in.dmPublic, &out.dmPublic, sizeof out, DM_COPY};
    EXPECT_EQ(documentSheets(nullptr, reinterpret_cast<LPARAM>(&copy)), 1);
    EXPECT_EQ(std::u16string(out.dmPublic.dmDeviceName), driver);
    EXPECT_EQ(out.dmPublic.dmColor, DMCOLOR_COLOR);
}

TEST_F(PropertySheets, DriverWithoutTheColourPrefixGivesMonochrome)
{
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
    ClosePrinter(mono);
}

TEST_F(PropertySheets, MissingLibrariesRefuseTheSheets)
{
    std::filesystem::path folder = library.parent_path();
    std::filesystem::remove(folder / "krm7300gdiuiResBmp.dll.so");
    DOCUMENTPROPERTYHEADER header{sizeof header, 0, printer, queue.data(), nullptr, nullptr, 0, 0};
    SheetHost host;
    PROPSHEETUI_INFO i = info(reinterpret_cast<LPARAM>(&header), host, PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(documentSheets(&i, 0), -1);  // no picture library: no context
    EXPECT_TRUE(host.pages.empty());
}

}  // namespace
}  // namespace driverui
