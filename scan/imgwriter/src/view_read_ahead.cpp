// Page-table work on the caller's page mapping, done beside the coder.
#include "view_read_ahead.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <system_error>

#include "fs/mapping.h"

namespace imgwriter {

ViewReadAhead::ViewReadAhead()
{
    try {
        worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to spare: the owner's reads fault the pages in and unmap() works at once.
    }
}

ViewReadAhead::~ViewReadAhead()
{
    if (!worker_.joinable()) return;
    {
        std::lock_guard guard(lock_);
        closing_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void ViewReadAhead::populate(const void* start, size_t length)
{
    if (worker_.joinable()) hand({start, length, false});
}

void ViewReadAhead::unmap(void* base)
{
    hand({base, 0, true});
}

void ViewReadAhead::hand(const Task& task)
{
    if (worker_.joinable()) {
        try {
            {
                std::lock_guard guard(lock_);
                tasks_.push_back(task);
            }
            wake_.notify_one();
            return;
        } catch (const std::bad_alloc&) {
            // Done here instead. An earlier populate of the same view may still be queued; it then meets an
            // unmapped range, which madvise answers with an error and nothing else.
        }
    }
    if (task.unmap) perform(task);
}

void ViewReadAhead::perform(const Task& task)
{
    if (task.unmap) {
        UnmapViewOfFile(task.start);
        return;
    }
    // MADV_POPULATE_READ (Linux 5.14) maps the pages as read faults would, without touching their bytes and
    // in one pass through the page tables. An older kernel refuses it and the reader faults them in itself.
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(task.start) / page * page;
    const uintptr_t to = reinterpret_cast<uintptr_t>(task.start) + task.length;
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_READ);
}

void ViewReadAhead::run()
{
    for (;;) {
        Task task;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return closing_ || !tasks_.empty(); });
            // Closing still drains the queue: the owner relies on its views being unmapped.
            if (tasks_.empty()) return;
            task = tasks_.front();
            tasks_.pop_front();
        }
        perform(task);
    }
}

}  // namespace imgwriter
