// Test support: copies of a helper program that waits until it is ended, placed under chosen Windows
// names in the sandbox's "C:\Tools", started there and ended with the test (header only).
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/handle.h"
#include "base/text.h"
#include "base/types.h"
#include "fs/paths.h"
#include "process/process.h"
#include "sync/wait.h"

namespace ps::process {

class WaitingPrograms {
public:
    // Copies `helper` (a host path; the program must wait when given "--wait") as each name.
    WaitingPrograms(const std::filesystem::path& helper, std::initializer_list<std::u16string_view> names)
    {
        auto folder = ps::fs::toHostPath(u"C:\\Tools");
        if (!folder) return;
        std::filesystem::create_directories(*folder);
        for (std::u16string_view name : names)
            std::filesystem::copy_file(helper, *folder / ps::to_utf8(name));
        ready_ = true;
    }
    ~WaitingPrograms()
    {
        for (auto& info : started_) {
            TerminateProcess(info.hProcess, 0);
            WaitForSingleObject(info.hProcess, INFINITE);
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
    }
    WaitingPrograms(const WaitingPrograms&) = delete;
    WaitingPrograms& operator=(const WaitingPrograms&) = delete;

    // False when the folder could not be made.
    bool ready() const { return ready_; }

    // Starts "C:\Tools\<name> --wait": its process id, 0 when it cannot be started.
    DWORD start(std::u16string_view name)
    {
        std::u16string line = u"C:\\Tools\\" + std::u16string(name) + u" --wait";
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
            return 0;
        started_.push_back(info);
        return info.dwProcessId;
    }

    // The i-th started program's process handle, and whether it has ended.
    HANDLE process(size_t i) const { return started_.at(i).hProcess; }
    bool ended(size_t i) const { return WaitForSingleObject(process(i), 0) == WAIT_OBJECT_0; }

private:
    std::vector<PROCESS_INFORMATION> started_;
    bool ready_ = false;
};

}  // namespace ps::process
