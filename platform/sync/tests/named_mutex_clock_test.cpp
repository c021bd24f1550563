// Named mutexes on the auto clock: a wait for a thread of this process lets time move on, a wait for
// another process holds it still.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "base/handle.h"
#include "clock/time.h"
#include "fs/test_root.h"
#include "sync/event.h"
#include "sync/mutex.h"
#include "sync/thread.h"
#include "sync/wait.h"
#include "winroot_child.h"

namespace {

constexpr ps::clock::FileTime kJune17 = 133'631'183'700'000'000ULL;  // 2024-06-17 17:19:30 UTC

class NamedMutexClock : public ::testing::Test {
protected:
    void SetUp() override { ps::clock::useVirtual(kJune17, ps::clock::Mode::Auto); }
    void TearDown() override { ps::clock::useReal(); }
    ps::fs::ScopedTestRoot root;
};

struct Holder {
    HANDLE taken;
    DWORD sleepMs;
};

// Owns "Local\Install", says so, sleeps on the clock and lets go.
DWORD holdAndSleep(LPVOID arg)
{
    auto* holder = static_cast<Holder*>(arg);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, u"Local\\Install");
    SetEvent(holder->taken);
    Sleep(holder->sleepMs);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return 0;
}

// Gets a test out of a wait that time never ends: after `limit` of wall time, moves the clock on by
// `step` so that the blocked threads wake, and remembers that it had to.
class Rescue {
public:
    Rescue(std::chrono::seconds limit, ULONGLONG step)
        : thread_([this, limit, step] {
              std::unique_lock lock(m_);
              if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                  rescued_ = true;
                  ps::clock::advance(step);
              }
          })
    {
    }
    ~Rescue() { finish(); }
    bool finish()
    {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        return rescued_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    bool rescued_ = false;
    std::thread thread_;
};

}  // namespace

TEST_F(NamedMutexClock, WaitForAThreadHereThatSleepsMovesTimeOnByTheSleep)
{
    Holder holder{CreateEventW(nullptr, TRUE, FALSE, nullptr), 5'000};
    HANDLE thread = CreateThread(nullptr, 0, holdAndSleep, &holder, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(holder.taken, INFINITE), WAIT_OBJECT_0);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\Install");
    ASSERT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ULONGLONG before = GetTickCount64();

    Rescue rescue(std::chrono::seconds(20), 5'000);
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(rescue.finish()) << "the clock stood still while the owner slept";
    EXPECT_EQ(GetTickCount64() - before, 5'000u);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    for (HANDLE h : {mutex, thread, holder.taken}) CloseHandle(h);
}

TEST_F(NamedMutexClock, WaitForAnotherProcessNeverJumpsToItsTimeOut)
{
    Winroot holder({"mutex", "hold", "Local\\Install", "60"});
    ASSERT_EQ(holder.readLine(), "held Local\\Install");
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\Install");
    ASSERT_NE(mutex, nullptr);
    ULONGLONG before = GetTickCount64();

    std::thread ender([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.killHard();
    });
    EXPECT_EQ(WaitForSingleObject(mutex, 100'000), WAIT_ABANDONED);
    ender.join();
    EXPECT_EQ(GetTickCount64() - before, 0u);
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}
