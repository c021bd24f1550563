// The built-in "sti.dll": found by name, answering the launch record's device, event bytes and device path.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "device/sti.h"
#include "fs/test_root.h"
#include "module/library.h"
#include "profile/profile.h"

namespace {

// Writes a launch record to a profile file, loads the library by name, gets its factory through
// GetProcAddress and asks the interface for the recorded values. The record has to be there before
// the questions, since the expected device, event bytes and path come from it. The device name
// from GetSTILaunchInformation is then the key for the GetDeviceValue calls.
TEST(StillImage, LaunchRecordThroughTheInterface)
{
    ps::fs::ScopedTestRoot root;
    WritePrivateProfileStringW(u"Launch", u"Device", u"STI\\0001", kStiLaunchRecordPath);
    // Two hex digits make one byte, so these 14 digits come back as 7 bytes.
    WritePrivateProfileStringW(u"Launch", u"EventData", u"56020100020000", kStiLaunchRecordPath);
    WritePrivateProfileStringW(u"Launch", u"DevicePath", u"\\\\.\\Usbscan3", kStiLaunchRecordPath);

    HMODULE sti = LoadLibraryW(u"sti.dll");
    ASSERT_NE(sti, nullptr);
    auto create = reinterpret_cast<StiCreateInstanceProc>(reinterpret_cast<void*>(GetProcAddress(sti, "StiCreateInstance")));
    ASSERT_NE(create, nullptr);
    IStillImageW* still = nullptr;
    EXPECT_EQ(create(nullptr, STI_VERSION_REAL, &still, nullptr), E_INVALIDARG);  // the ANSI form is not there
    ASSERT_EQ(create(nullptr, STI_VERSION, &still, nullptr), S_OK);

    WCHAR device[STI_MAX_INTERNAL_NAME_LENGTH] = {}, event[40] = {};
    DWORD code = 1;
    ASSERT_EQ(still->GetSTILaunchInformation(device, &code, event), S_OK);
    EXPECT_EQ(std::u16string(device), u"STI\\0001");

    BYTE data[64] = {};
    DWORD type = 0, size = 4;
    EXPECT_EQ(still->GetDeviceValue(device, const_cast<LPWSTR>(u"EventData"), &type, data, &size),
              HRESULT_FROM_WIN32(ERROR_MORE_DATA));
    EXPECT_EQ(size, 7u);
    // size is both input and output: the failed call left 7 in it, so the capacity is set again
    // before the retry.
    size = sizeof data;
    ASSERT_EQ(still->GetDeviceValue(device, const_cast<LPWSTR>(u"EventData"), &type, data, &size), S_OK);
    EXPECT_EQ(type, 3u);  // REG_BINARY
    EXPECT_EQ(std::vector<BYTE>(data, data + size), (std::vector<BYTE>{0x56, 2, 1, 0, 2, 0, 0}));

    WCHAR path[260] = {};
    size = sizeof path;
    ASSERT_EQ(still->GetDeviceValue(device, const_cast<LPWSTR>(u"DevicePath"), &type, reinterpret_cast<BYTE*>(path), &size),
              S_OK);
    EXPECT_EQ(std::u16string(path), u"\\\\.\\Usbscan3");
    // Bytes, not characters: 12 characters and the terminator make 13, at 2 bytes each.
    EXPECT_EQ(size, 26u);
    EXPECT_EQ(still->GetDeviceValue(const_cast<LPWSTR>(u"other"), const_cast<LPWSTR>(u"EventData"), &type, data, &size),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    still->Release();
    FreeLibrary(sti);
}

}  // namespace
