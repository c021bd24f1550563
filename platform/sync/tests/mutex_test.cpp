// Mutexes: recursion, ownership, abandonment, names and their namespaces, and a holder in another process.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/handle.h"
#include "fs/test_root.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "winroot_child.h"

namespace {

// Exercises mutex ownership from the test thread, from short-lived threads that report through
// their exit code, and from child processes that hold or probe a name. Each fixture test gets its
// own root, so the names of one test do not meet those of another. A child's first output line
// serves as the signal that it has the mutex, and must be read before the test relies on that.
class MutexTest : public ::testing::Test {
protected:
    ps::fs::ScopedTestRoot root;
};

// Returns without releasing, so the thread ends as the owner and leaves the mutex abandoned; the
// exit code is the wait result.
DWORD takeAndEnd(LPVOID mutex) { return WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE); }
// The error is read on the thread that failed, since the last error belongs to a thread, and
// travels back as the exit code, with 0 for success.
DWORD release(LPVOID mutex)
{
    SetLastError(0);
    return ReleaseMutex(static_cast<HANDLE>(mutex)) ? 0 : GetLastError();
}
DWORD zeroWait(LPVOID mutex) { return WaitForSingleObject(static_cast<HANDLE>(mutex), 0); }

DWORD runThread(LPTHREAD_START_ROUTINE routine, HANDLE mutex)
{
    HANDLE thread = CreateThread(nullptr, 0, routine, mutex, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    return code;
}

}  // namespace

TEST_F(MutexTest, OwnerTakesItAgainAndReleasesOnceForEachTake)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    // The second take by the owner: created owned it counts 1, now 2, so two releases are needed
    // below.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_EQ(runThread(zeroWait, mutex), WAIT_TIMEOUT);
    EXPECT_EQ(runThread(release, mutex), ERROR_NOT_OWNER);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(runThread(zeroWait, mutex), WAIT_TIMEOUT);  // still owned once
    EXPECT_TRUE(ReleaseMutex(mutex));
    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

TEST_F(MutexTest, OwnerThreadEndingAbandonsItOnce)
{
    // A null name gives an unnamed mutex, so both kinds must behave alike.
    for (LPCWSTR name : {static_cast<LPCWSTR>(nullptr), u"Local\\KernelTestAbandoned"}) {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
        ASSERT_EQ(runThread(takeAndEnd, mutex), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_ABANDONED);
        EXPECT_TRUE(ReleaseMutex(mutex));
        // The abandoned state is reported to one taker only; after a normal release the next wait
        // is an ordinary success.
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mutex));
        CloseHandle(mutex);
    }
}

TEST_F(MutexTest, ExistingNameGivesAlreadyExistsWithoutOwnership)
{
    HANDLE first = CreateMutexW(nullptr, FALSE, u"Local\\KernelTestName");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // TRUE asks for ownership, but that counts only for the call that creates the mutex.
    HANDLE second = CreateMutexA(nullptr, TRUE, "KernelTestName");  // the default namespace is "Local\"
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(runThread(zeroWait, first), WAIT_OBJECT_0);  // nobody took it: the thread gets it, then ends
    HANDLE global = CreateMutexW(nullptr, TRUE, u"Global\\KernelTestName");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    ReleaseMutex(global);
    CloseHandle(global);
    CloseHandle(first);
    CloseHandle(second);
    SetLastError(0);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\KernelTestName"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(MutexTest, NameWithAFurtherBackslashFailsWithoutAlreadyExists)
{
    // The first name keeps a backslash after its prefix is removed; the other two have no known
    // prefix, so their own backslashes make them fail.
    for (LPCWSTR name : {u"Local\\a\\b", u"\\\\server\\queue", u"Session\\1\\x"}) {
        SetLastError(0);
        EXPECT_EQ(CreateMutexW(nullptr, FALSE, name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    }
}

TEST_F(MutexTest, HolderInAnotherProcessIsSeenThenAbandonedWhenKilled)
{
    Winroot holder({"mutex", "hold", "Local\\Bar", "60"});
    ASSERT_EQ(holder.readLine(), "held Local\\Bar");

    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\Bar");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    EXPECT_EQ(Winroot({"mutex", "probe", "Global\\Bar"}).readLine(), "absent");

    holder.killHard();
    // The kill leaves the robust mutex with a dead owner, which the next taker sees as
    // abandonment.
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_ABANDONED);
    // The handle in this process keeps the name alive after the holder's death; closing it below
    // removes the name.
    EXPECT_EQ(Winroot({"mutex", "probe", "Local\\Bar"}).readLine(), "exists");
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));

    EXPECT_EQ(Winroot({"mutex", "probe", "Local\\Bar"}).readLine(), "absent");
    SetLastError(0);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\Bar"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(MutexTest, NameOfKilledHoldersIsGoneOnceNoProcessHoldsIt)
{
    Winroot holder({"mutex", "hold", "Global\\Bar", "60"});
    ASSERT_EQ(holder.readLine(), "held Global\\Bar");
    EXPECT_EQ(Winroot({"mutex", "probe", "Local\\Bar"}).readLine(), "absent");
    EXPECT_EQ(Winroot({"mutex", "probe", "Global\\Bar"}).readLine(), "exists");
    holder.killHard();
    // Unlike the test above, this process never opened the name, so the file left by the killed
    // holder has no lock on it and the open removes it instead of finding it.
    SetLastError(0);
    EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"Global\\Bar"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(SecurityDescriptor, NullDaclDescriptorsCreateNamedMutexesAnyProcessMayOpen)
{
    ps::fs::ScopedTestRoot root;
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_EQ(descriptor.Control, SE_DACL_PRESENT);
    EXPECT_EQ(descriptor.Dacl, nullptr);
    // The revision is checked before anything is written, so the failed call leaves the descriptor
    // as it was for use below.
    EXPECT_FALSE(InitializeSecurityDescriptor(&descriptor, 2));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    HANDLE created = CreateMutexA(&attributes, FALSE, "Global\\Claim");
    ASSERT_NE(created, nullptr);
    HANDLE opened = OpenMutexA(READ_CONTROL, FALSE, "Global\\Claim");
    EXPECT_NE(opened, nullptr);
    CloseHandle(opened);
    CloseHandle(created);
}
