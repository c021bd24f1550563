// Change counts of files shared by every process of the root, so a cache can tell in one memory read
// that no file it holds has been written since it last looked.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>

namespace ps::fs {

// The shared count for a host file (files share counts by hash: a collision costs only a re-check),
// or null when the counts cannot be shared; the caller then checks the file itself every time.
const std::atomic<uint64_t>* changeCounter(const std::filesystem::path& host);

// Counts one change of a host file. Every writer in the file layer calls it after its change is
// visible (after the rename of a whole-file replacement), before it returns to its caller.
void noteChange(const std::filesystem::path& host);

// The one name hash the file layer uses for lock files and change counts: the same in every process
// and every build.
uint64_t pathHash(const std::filesystem::path& host);

}  // namespace ps::fs
