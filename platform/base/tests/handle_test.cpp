// The handle table: handles stay distinct, closing twice fails with the platform's error.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/handle.h"

namespace {
// Follows a counting object through the handle table. The object bumps the test's own counter each
// time one of its handles is closed, so the tests can tell a closed handle from a destroyed
// object. The counter must outlive the object.
struct Probe : ps::KernelObject {
    int* closes;
    explicit Probe(int* c) : closes(c) {}
    void onHandleClosed() override { ++*closes; }
};
}  // namespace

TEST(CloseHandle, ClosesOnceThenFailsWithInvalidHandle)
{
    int closes = 0;
    HANDLE h = ps::insertHandle(std::make_shared<Probe>(&closes));
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(ps::lookupHandleAs<Probe>(h), nullptr);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(closes, 1);
    // Clears the error so that the code read below must come from the second close.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(DuplicateHandle, BothHandlesReachTheObject)
{
    int closes = 0;
    HANDLE a = ps::insertHandle(std::make_shared<Probe>(&closes));
    HANDLE b = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), a, GetCurrentProcess(), &b, 0, FALSE, 0));
    EXPECT_NE(a, b);
    EXPECT_EQ(ps::lookupHandle(a), ps::lookupHandle(b));
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_TRUE(CloseHandle(b));
    // Two, because the notice is sent for each handle and not once per object.
    EXPECT_EQ(closes, 2);
}
