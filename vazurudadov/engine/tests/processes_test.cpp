// Processes and devices: the process walks by program name, and the re-install flag on device nodes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/handle.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "fs/paths.h"
#include "fs/test_root.h"
#include "process/process.h"
#include "process/psapi.h"
#include "process/waiting_programs.h"
#include "setup/processes.h"
#include "sync/wait.h"

namespace {

// Runs the process routines on real child processes and the device routines on nodes of the test
// device table. The Processes fixture starts copies of a helper program under chosen names and
// follows them by start order. ReinstallFlag adds nodes with known flags, calls a routine and
// reads the flags or the restart count back from the table. Both fixtures own a scoped root, so a
// test begins by adding what it needs.
class Processes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(programs_.ready()); }
    void start(const char16_t* program) { ASSERT_NE(programs_.start(program), 0u) << ps::to_utf8(program); }
    bool ended(size_t i) { return programs_.ended(i); }

    // Declared before programs_, so it is built first and destroyed last; swapping the two members
    // would reverse that.
    ps::fs::ScopedTestRoot root_;
    ps::process::WaitingPrograms programs_{ECHOARGS_PATH, {u"ScanRelay.exe", u"other.exe"}};
};

TEST_F(Processes, KillEndsOnlyTheFirstProcessOfThatName)
{
    // The start order gives the indexes used below: other.exe is 0, the two ScanRelay.exe are 1
    // and 2.
    start(u"other.exe");
    start(u"ScanRelay.exe");
    start(u"ScanRelay.exe");
    EXPECT_TRUE(ps::setup::IsProcessRunning(u"scanrelay.EXE"));
    // Letter case is ignored, but the name has to be whole, extension included.
    EXPECT_FALSE(ps::setup::IsProcessRunning(u"ScanRelay"));

    ps::setup::KillProcessByName(u"SCANRELAY.exe");
    // Waits until process 1 is really gone, since ending a process may finish after the call that
    // asks for it.
    EXPECT_EQ(WaitForSingleObject(programs_.process(1), INFINITE), WAIT_OBJECT_0);
    EXPECT_FALSE(ended(0));
    EXPECT_FALSE(ended(2));
    // Process 2 has the same name and still runs, so the name is still found.
    EXPECT_TRUE(ps::setup::IsProcessRunning(u"ScanRelay.exe"));

    ps::setup::KillProcessByName(u"missing.exe");
    EXPECT_FALSE(ended(0));
    EXPECT_FALSE(ended(2));
}

class ReinstallFlag : public ::testing::Test {
protected:
    // std::nullopt makes a node with no flags value at all, which is not the same as flags of 0.
    void add(const char16_t* id, std::optional<DWORD> flags)
    {
        ASSERT_TRUE(ps::device::addNode({id, GUID_DEVCLASS_PRINTER, {}, flags, 0}));
    }
    // The result of findNode is used unchecked, so the id must have been added before.
    static std::optional<DWORD> flags(const char16_t* id) { return ps::device::findNode(id)->configFlags; }

    ps::fs::ScopedTestRoot root_;
};

TEST_F(ReinstallFlag, SetsAndClearsOnlyTheReinstallBitOfTheSelectedNodes)
{
    add(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001", 0x0);
    add(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002", 0x4);
    add(u"USBPRINT\\VEXOKRM7300ADN\\7&3&0&USB003", 0x0);
    // The identifier has no instance part, so it selects both DW nodes. The bit is added to what
    // is there: 0x0 becomes 0x20 and 0x4 becomes 0x24. Clearing it later brings back 0x4, not 0.
    EXPECT_TRUE(ps::setup::SetDeviceReinstallFlag(u"USBPRINT\\VEXOKRM7300DW", true));
    EXPECT_EQ(flags(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001"), 0x20u);
    EXPECT_EQ(flags(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002"), 0x24u);
    EXPECT_EQ(flags(u"USBPRINT\\VEXOKRM7300ADN\\7&3&0&USB003"), 0x0u);
    EXPECT_TRUE(ps::setup::SetDeviceReinstallFlag(u"USBPRINT\\VEXOKRM7300DW", false));
    EXPECT_EQ(flags(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB002"), 0x4u);
    // No device of that identifier: nothing to update, and nothing failed.
    EXPECT_TRUE(ps::setup::SetDeviceReinstallFlag(u"USBPRINT\\VEXOKRM7300DW_Fax", true));
}

TEST_F(ReinstallFlag, ANodeWithoutFlagsEndsTheWalk)
{
    add(u"USBPRINT\\VEXOKRM7300DW\\1", 0x1);
    add(u"USBPRINT\\VEXOKRM7300DW\\2", std::nullopt);
    add(u"USBPRINT\\VEXOKRM7300DW\\3", 0x1);
    // The walk goes in the order of the nodes: the first gets 0x1 | 0x20 = 0x21, the second stops
    // it, and the third is never reached. What was already set isn't rolled back.
    EXPECT_FALSE(ps::setup::SetDeviceReinstallFlag(u"USBPRINT\\VEXOKRM7300DW", true));
    EXPECT_EQ(flags(u"USBPRINT\\VEXOKRM7300DW\\1"), 0x21u);
    EXPECT_EQ(flags(u"USBPRINT\\VEXOKRM7300DW\\2"), std::nullopt);
    EXPECT_EQ(flags(u"USBPRINT\\VEXOKRM7300DW\\3"), 0x1u);
}

TEST_F(ReinstallFlag, RestartByCommandCountsOneRestartAndRefusesQuotes)
{
    auto system32 = ps::fs::toHostPath(u"C:\\Windows\\System32");
    ASSERT_TRUE(system32);
    std::filesystem::create_directories(*system32);
    // The restart goes through pnputil.exe, so the program has to be in the root's System32 before
    // the call.
    std::filesystem::copy_file(PNPUTIL_PATH, *system32 / "pnputil.exe");
    add(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001", 0x0);
    ps::setup::RestartDeviceByCommand(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001");
    EXPECT_EQ(ps::device::findNode(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001")->restarts, 1u);
    // A crafted id that tries to close the quotes starts nothing.
    ps::setup::RestartDeviceByCommand(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001\" & calc \"");
    // The text starts with the id of a real node, so a count still at 1 shows that this node
    // wasn't restarted a second time.
    EXPECT_EQ(ps::device::findNode(u"USBPRINT\\VEXOKRM7300DW\\7&1&0&USB001")->restarts, 1u);
}

}  // namespace
