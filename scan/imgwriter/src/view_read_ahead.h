// A thread that does the kernel's share of reading a page mapping while the coder works: it fills the page
// tables of the views ahead of the reader and unmaps the views behind it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace imgwriter {

// Entering a page of a file mapping in the page tables, and taking it out again, costs the kernel about half
// a microsecond; for an A4 colour page at 300 dpi (25 MiB) that is several milliseconds, a tenth of what
// libjpeg needs to code it. Done here, on another core, it overlaps the coding instead of adding to it.
class ViewReadAhead {
public:
    ViewReadAhead();
    // Finishes every task handed over first: when it returns, each view given to unmap() is gone.
    ~ViewReadAhead();
    ViewReadAhead(const ViewReadAhead&) = delete;
    ViewReadAhead& operator=(const ViewReadAhead&) = delete;

    // Brings [start, start + length) of a mapped view into the page tables. Only a hint: the reader faults
    // in whatever is not there yet. Without a thread (none could be started) it does nothing.
    void populate(const void* start, size_t length);
    // Unmaps the view based at `base` (a MapViewOfFile result) once the earlier tasks are done; without a
    // thread, at once.
    void unmap(void* base);

private:
    struct Task {
        const void* start;
        size_t length;
        bool unmap;
    };
    void hand(const Task& task);
    static void perform(const Task& task);
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool closing_ = false;
    std::thread worker_;  // last: it starts once the members it uses exist
};

}  // namespace imgwriter
