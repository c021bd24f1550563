// The still-image service's stop and start against scripted services of the root's table on the
// virtual clock: dependents first, the shared 3,000 ms budget, the start's polling period.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "clock/time.h"
#include "common/service_restart.h"
#include "fs/test_root.h"
#include "machine/services.h"

namespace common {
namespace {

class ServiceRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stops and starts are timed on this clock, so the tests can demand exact durations.
        // It is shared by the process, which is why TearDown switches back to the real one.
        ps::clock::useVirtual(ps::clock::FileTime{133'000'000'000'000'000}, ps::clock::Mode::Auto);
        ps::debug::clear();
    }
    void TearDown() override { ps::clock::useReal(); }

    static DWORD state(std::u16string_view name)
    {
        for (const auto& s : ps::machine::listServices())
            if (s.name == name) return s.state;
        // No service state has the value 0 (SERVICE_STOPPED is 1), so a missing service never
        // passes for a stopped one.
        return 0;
    }
    // Gives stisvc its timings. Tests that skip this call rely on the root already having a
    // running stisvc.
    static void setSti(DWORD stopMs, DWORD startMs, DWORD hint, bool stuck = false)
    {
        ps::machine::ServiceSpec sti{u"stisvc"};
        sti.stopMs = stopMs;
        sti.startMs = startMs;
        sti.waitHint = hint;
        sti.stuck = stuck;
        ps::machine::addService(sti);
    }
    static void addDependent(std::u16string name, DWORD stopMs, bool denyOpen = false)
    {
        // The second member lists what the service depends on, so stopping stisvc has to deal with
        // this one first.
        ps::machine::ServiceSpec dependent{std::move(name), {u"stisvc"}};
        dependent.stopMs = stopMs;
        dependent.denyOpen = denyOpen;
        ps::machine::addService(dependent);
    }
    // Milliseconds the call took on the clock.
    template <class F>
    static ULONGLONG timed(F&& call)
    {
        ULONGLONG start = GetTickCount64();
        call();
        return GetTickCount64() - start;
    }
    static bool logged(const std::string& text) { return ps::debug::contents().find(text) != std::string::npos; }

    ps::fs::ScopedTestRoot root;
};

TEST_F(ServiceRestart, StopsTheDependentFirst)
{
    setSti(1000, 100, 100);
    addDependent(u"wiadep", 1000);
    // StopAService returns false here although both services stop, and also when the budget runs
    // out below. The states and the log tell the two apart, not the result.
    ULONGLONG took = timed([] { EXPECT_FALSE(StopAService(u"stisvc")); });
    EXPECT_EQ(state(u"wiadep"), SERVICE_STOPPED);
    EXPECT_EQ(state(u"stisvc"), SERVICE_STOPPED);
    // One after the other: the dependent's second, then the service's.
    EXPECT_EQ(took, 2000u);
    std::string log = ps::debug::contents();
    size_t first = log.find("Service has been stoped!");
    ASSERT_NE(first, std::string::npos) << log;
    // Searching on from the first match proves that the message was logged twice, once for each
    // service.
    EXPECT_NE(log.find("Service has been stoped!", first + 1), std::string::npos) << log;
}

TEST_F(ServiceRestart, StopGivesUpWhenTheBudgetIsSpent)
{
    setSti(1000, 100, 100);
    // The dependent needs 10,000 ms against a budget of 3,000, so the wait ends while it is still
    // stopping and stisvc is never asked to stop.
    addDependent(u"slowdep", 10000);
    ULONGLONG took = timed([] { EXPECT_FALSE(StopAService(u"stisvc")); });
    EXPECT_TRUE(logged("QueryServiceStatusEx time out error =")) << ps::debug::contents();
    EXPECT_GT(took, 3000u);
    // The budget is checked between polls, so the call may run slightly past it; 100 ms is the
    // allowance.
    EXPECT_LE(took, 3100u);
    EXPECT_EQ(state(u"stisvc"), SERVICE_RUNNING);
    EXPECT_EQ(state(u"slowdep"), SERVICE_STOP_PENDING);
}

TEST_F(ServiceRestart, StopEndsAtADependentThatCannotBeOpened)
{
    addDependent(u"lockeddep", 100, true);
    StopAService(u"stisvc");
    // Error 5 is access denied. The dependent comes first, so failing to open it leaves stisvc
    // running.
    EXPECT_TRUE(logged("OpenService error =5")) << ps::debug::contents();
    EXPECT_EQ(state(u"stisvc"), SERVICE_RUNNING);
}

TEST_F(ServiceRestart, StopOfAStoppedServiceQueriesOnce)
{
    ps::machine::setService(u"stisvc", ps::machine::ServiceSetting::stopped);
    addDependent(u"wiadep", 100);
    ULONGLONG took = timed([] { StopAService(u"stisvc"); });
    EXPECT_EQ(took, 0u);
    EXPECT_TRUE(logged("Service has been stoped!"));
    // For a service that is already stopped the call returns before it looks at the dependents, so
    // this one keeps running.
    EXPECT_EQ(state(u"wiadep"), SERVICE_RUNNING);
}

TEST_F(ServiceRestart, StopOfAMissingServiceLogsTheOpen)
{
    StopAService(u"nosuch");
    // 1060 is the system's code for a service that does not exist.
    EXPECT_TRUE(logged("OpenService error =1060")) << ps::debug::contents();
}

TEST_F(ServiceRestart, StartOfARunningServiceLogsTheErrorAndSucceeds)
{
    EXPECT_TRUE(StartAService(u"stisvc"));
    std::string log = ps::debug::contents();
    size_t error = log.find("StartService error =1056");
    ASSERT_NE(error, std::string::npos) << log;
    // Error 1056 means already running. The search starts at the error's position, so the success
    // message must come after it.
    EXPECT_NE(log.find("Service started successfully.\n", error), std::string::npos) << log;
}

// The period is a tenth of the hint, held between 1,000 and 10,000 ms. A hint of 60,000 gives
// 6,000, and a start of 61,000 ms is seen at the eleventh poll, after 66,000. A hint of 500 would
// give 50 and is raised to 1,000; 200,000 would give 20,000 and is lowered to 10,000.
TEST_F(ServiceRestart, StartPollsATenthOfTheHintWithinItsBounds)
{
    struct Case {
        DWORD startMs, hint;
        ULONGLONG took;  // whole polling periods until it runs
    } cases[] = {
        {61000, 60000, 66000},  // period 6,000
        {2500, 500, 3000},      // period 1,000 (the floor)
        {250000, 200000, 250000},  // period 10,000 (the ceiling)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        setSti(100, c.startMs, c.hint);
        // The service has to be stopped before each start; a running one would answer with error
        // 1056 at once and no polling would be timed.
        ps::machine::setService(u"stisvc", ps::machine::ServiceSetting::stopped);
        EXPECT_EQ(timed([] { EXPECT_TRUE(StartAService(u"stisvc")); }), c.took);
        EXPECT_EQ(state(u"stisvc"), SERVICE_RUNNING);
    }
}

TEST_F(ServiceRestart, StartGivesUpWhenTheCheckPointStands)
{
    // The hint of 1,500 gives the minimum period of 1,000 ms. After one period the hint has not
    // passed yet; after two, 2,000 exceeds 1,500 with no progress, so the call gives up long
    // before the 20,000 ms start time.
    setSti(100, 20000, 1500, true);
    ps::machine::setService(u"stisvc", ps::machine::ServiceSetting::stopped);
    ULONGLONG took = timed([] { EXPECT_FALSE(StartAService(u"stisvc")); });
    EXPECT_EQ(took, 2000u);  // two periods pass the hint without an advance
    EXPECT_TRUE(logged("QueryServiceStatusEx TIMEOUT error =")) << ps::debug::contents();
    EXPECT_TRUE(logged("Service not started. \n"));
}

}  // namespace
}  // namespace common
