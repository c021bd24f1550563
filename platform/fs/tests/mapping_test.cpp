// File mappings: views on granularity boundaries, growth of the file, lifetime after the handles close.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "base/errors.h"
#include "fs/files.h"
#include "fs/mapping.h"
#include "fs/test_root.h"

namespace {

// Exercises the Win32 mapping calls inside a temporary root and checks them from two sides: by
// return value and last error, and by looking at the host file below root.host(). The fixture
// gives each test a fresh root, so file names can't clash between tests. Where a failure's last
// error is checked, it is zeroed first, so a code left by an earlier call can't satisfy the check.
class FileMapping : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root;
};

TEST_F(FileMapping, SizeGrowsTheFileAndViewsWriteThroughAfterHandlesClose)
{
    HANDLE file = CreateFileW(u"C:\\map.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 2 * kAllocationGranularity, nullptr);
    ASSERT_NE(mapping, nullptr);
    CloseHandle(file);  // the mapping keeps the file
    // CREATE_ALWAYS leaves the file empty, so this length can only come from creating the mapping.
    EXPECT_EQ(std::filesystem::file_size(root.host() / "c/map.bin"), 2u * kAllocationGranularity);

    // A length of 0 maps from the offset to the end of the mapping, here the second granule. The
    // bytes written below therefore land at file offset kAllocationGranularity, where the stream
    // looks for them.
    auto* second = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, kAllocationGranularity, 0));
    ASSERT_NE(second, nullptr);
    CloseHandle(mapping);  // and the view keeps the mapping
    std::memcpy(second, "band", 4);
    EXPECT_TRUE(UnmapViewOfFile(second));

    std::ifstream in(root.host() / "c/map.bin", std::ios::binary);
    in.seekg(kAllocationGranularity);
    char got[4];
    in.read(got, 4);
    EXPECT_EQ(std::string(got, 4), "band");
}

TEST_F(FileMapping, OffsetOffTheGranularityFailsWithMappedAlignment)
{
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * kAllocationGranularity, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Being a multiple of 4096 is not enough, and neither is lying beyond the first granule.
    for (DWORD offset : {4096u, 1u, kAllocationGranularity + 4096u}) {
        SetLastError(0);
        EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, offset, 16), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
    }
    // The offset is valid here, so the refusal comes from the length alone: four granules asked of
    // a mapping that has three.
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4 * kAllocationGranularity), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 2 * kAllocationGranularity, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // The first unmap gave the address up, so the same pointer no longer names a view.
    SetLastError(0);
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(mapping);
}

TEST_F(FileMapping, ReadOnlyMappingsRefuseWritingAndGrowth)
{
    std::ofstream(root.host() / "c/small.bin") << "0123456789";
    HANDLE file = CreateFileW(u"C:\\small.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A maximum size of 0 means the file's current length, ten bytes here. Asking for 100 would
    // need the file to grow, which a read-only mapping can't do.
    EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 100, nullptr), nullptr);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view, 10), "0123456789");
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(file);
}

}  // namespace
