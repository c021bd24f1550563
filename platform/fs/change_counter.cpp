// Change counts in a small file of the root's system folder, mapped shared by every process.
#include "fs/change_counter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "fs/paths.h"

namespace ps::fs {

namespace {

constexpr size_t kSlots = 512;  // one page of counts

struct Counters {
    std::mutex lock;
    uint64_t epoch = 0;                   // the root the mapping belongs to
    std::atomic<uint64_t>* slots = nullptr;
};

Counters& counters()
{
    static auto* c = new Counters;  // never unmapped: caches hold pointers into it
    return *c;
}

static_assert(sizeof(std::atomic<uint64_t>) == 8 && std::atomic<uint64_t>::is_always_lock_free,
              "the counts are shared between processes through plain memory");

std::atomic<uint64_t>* slotsForCurrentRoot()
{
    auto& c = counters();
    uint64_t epoch = rootEpoch();
    std::lock_guard guard(c.lock);
    if (c.slots && c.epoch == epoch) return c.slots;
    std::filesystem::path file = systemDir("changes") / "counts";
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat st;
    constexpr off_t kSize = kSlots * sizeof(uint64_t);
    // Growing to the same size from two processes at once is harmless.
    if (::fstat(fd, &st) != 0 || (st.st_size < kSize && ::ftruncate(fd, kSize) != 0)) {
        ::close(fd);
        return nullptr;
    }
    void* map = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return nullptr;
    c.slots = static_cast<std::atomic<uint64_t>*>(map);  // a previous root's page stays mapped
    c.epoch = epoch;
    return c.slots;
}

}  // namespace

uint64_t pathHash(const std::filesystem::path& host)
{
    uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
    for (unsigned char ch : host.native()) {
        h ^= ch;
        h *= 0x100000001b3ULL;
    }
    return h;
}

const std::atomic<uint64_t>* changeCounter(const std::filesystem::path& host)
{
    std::atomic<uint64_t>* slots = slotsForCurrentRoot();
    return slots ? &slots[pathHash(host) % kSlots] : nullptr;
}

void noteChange(const std::filesystem::path& host)
{
    if (std::atomic<uint64_t>* slots = slotsForCurrentRoot())
        slots[pathHash(host) % kSlots].fetch_add(1, std::memory_order_release);
}

}  // namespace ps::fs
