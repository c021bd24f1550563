// winroot's device-node sub-command: adds, lists and removes the root's device nodes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "commands.h"
#include "device/device_table.h"
#include "device/setupapi.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/window.h"

namespace winroot {

namespace {

constexpr const char* kUsage =
    "usage: winroot dev add INSTANCE_ID [--class printer|GUID] [--hwid ID]... [--flags HEX] [--busy]\n"
    "       winroot dev list | dev del INSTANCE_ID\n";

// The exit code 2 marks a wrong command line, while 1 is kept for a device operation that failed.
int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Every top-level window learns that the device tree changed, as the system tells them.
void announceChange() { PostMessageW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0); }

// Expects "add" in args[0] and the instance id in args[1], which devCommand has checked. The node
// is built up locally and reaches the table only after every option has parsed.
int add(const Args& args)
{
    ps::device::DeviceNode node;
    node.instanceId = ps::to_utf16(args[1]);
    // A node is a printer unless --class says otherwise.
    node.classGuid = GUID_DEVCLASS_PRINTER;
    for (size_t i = 2; i < args.size(); ++i) {
        // Handled ahead of the other options because it takes no value; the check below would
        // reject it as the last argument.
        if (args[i] == "--busy") {  // held in use by its driver: removing it asks for a restart
            node.busy = true;
            continue;
        }
        if (i + 1 >= args.size()) return usage();
        const std::string& option = args[i];
        const std::string& value = args[++i];
        if (option == "--class") {
            auto guid = value == "printer" ? std::optional<GUID>(GUID_DEVCLASS_PRINTER) : ps::device::parseGuid(ps::to_utf16(value));
            if (!guid) return usage();
            node.classGuid = *guid;
        } else if (option == "--hwid") {
            node.hardwareIds.push_back(ps::to_utf16(value));
        } else if (option == "--flags") {
            // Read as hex with or without the prefix: "40" and "0x40" both give 64. Giving 0 still
            // sets the flags, so list shows 0x00000000 and not "-".
            node.configFlags = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 16));
        } else {
            return usage();
        }
    }
    if (!ps::device::addNode(node)) {
        std::fprintf(stderr, "dev add: %s: error %u\n", args[1].c_str(), GetLastError());
        return 1;
    }
    // Sent after the node is in the table, so a window that reacts by looking for devices can find
    // it.
    announceChange();
    return 0;
}

// One line a node: instance id, class, flags in hex ("-" without), restarts, hardware ids.
int list()
{
    for (const auto& node : ps::device::deviceNodes()) {
        // Sixteen characters hold "0x", eight digits and the terminator, eleven in all.
        char flags[16] = "-";
        if (node.configFlags) std::snprintf(flags, sizeof flags, "0x%08X", *node.configFlags);
        std::string ids;
        // Puts a semicolon before each id but the first: A and B become "A;B".
        for (const auto& id : node.hardwareIds) ids += (ids.empty() ? "" : ";") + ps::to_utf8(id);
        std::printf("%s\t%s\tflags=%s\trestarts=%u\thwids=%s\n", ps::to_utf8(node.instanceId).c_str(),
                    ps::to_utf8(ps::device::guidText(node.classGuid)).c_str(), flags, node.restarts, ids.c_str());
    }
    return 0;
}

// The sub-command's own name counts as an argument here, so "dev list" has size 1 and "dev del ID"
// size 2. A wrong count falls through to the usage text.
int devCommand(const Args& args)
{
    if (args.size() == 1 && args[0] == "list") return list();
    if (args.size() >= 2 && args[0] == "add") return add(args);
    if (args.size() == 2 && args[0] == "del") {
        if (ps::device::removeNode(ps::to_utf16(args[1]))) {
            // Announced only when a node was really removed; an unknown id changes nothing and
            // gives 1.
            announceChange();
            return 0;
        }
        std::fprintf(stderr, "dev del: %s: no such device node\n", args[1].c_str());
        return 1;
    }
    return usage();
}

}  // namespace

void addDeviceCommands(Commands& commands)
{
    commands["dev"] = {"dev add ID [--class printer|GUID] [--hwid ID]... [--flags HEX] [--busy] | dev list | dev del ID   device nodes",
                       devCommand};
}

}  // namespace winroot
