// A per-process cache of parsed files that notices every committed change by any process.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "fs/atomic_file.h"
#include "fs/change_counter.h"
#include "fs/paths.h"

namespace ps::fs {

// What identifies one state of a file: its inode and its size and change times. Files written through
// replaceFile() get a new inode on every commit; in-place writes move the times.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0;  // ns
    long long changed = 0;   // ns

    static FileStamp of(const struct stat& st)
    {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
                st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
    }
    bool operator==(const FileStamp&) const = default;
};

// Keeps the parsed form of recently read files, each under a caller's key (a Windows name, a hive).
//
// Freshness: every writer in the file layer counts its change in a counter shared by all processes of
// the root (change_counter.h) before it returns, so while a file's counter stands still the entry is
// current and a hit costs no system call. Otherwise, and at least every kRecheck for changes made
// outside the file layer (a text editor), one stat() compares the file's stamp. An entry holds its
// file open, so the inode cannot be freed and handed to a newer file: an equal stamp is the very file
// that was read. On any change the caller's resolver is asked for the host path again, so a hit never
// skips a check a miss would make.
template <class Parsed, class Key = std::string>
class FileCache {
public:
    using Resolver = std::function<std::optional<std::filesystem::path>()>;
    using Parser = std::function<Parsed(std::string_view bytes)>;

    // How long a change made outside the file layer can go unseen.
    static constexpr long long kRecheck = 50'000'000;  // ns

    explicit FileCache(size_t capacity = 32) : capacity_(capacity) {}
    ~FileCache()
    {
        for (auto& e : entries_) ::close(e.fd);
    }
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    // The parsed contents, or null: the resolver failed (its last error stands) or the file could
    // not be read (errno set; ENOENT for a missing file). `key` is anything comparable with Key.
    template <class KeyView>
    std::shared_ptr<const Parsed> get(const KeyView& key, const Resolver& resolve, const Parser& parse)
    {
        uint64_t epoch = rootEpoch();
        std::lock_guard guard(lock_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->key != key) continue;
            if (it->epoch == epoch && current(*it)) {
                if (it != entries_.begin()) entries_.splice(entries_.begin(), entries_, it);
                return it->parsed;
            }
            ::close(it->fd);
            entries_.erase(it);
            break;
        }
        std::optional<std::filesystem::path> host = resolve();
        if (!host) {
            errno = 0;
            return nullptr;
        }
        const std::atomic<uint64_t>* counter = changeCounter(*host);
        uint64_t seen = counter ? counter->load(std::memory_order_acquire) : 0;  // before the file is read
        long long checked = now();
        int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return nullptr;
        struct stat st;
        std::string bytes;
        bool statOk = ::fstat(fd, &st) == 0;
        if (!statOk || !S_ISREG(st.st_mode) || !readToEnd(fd, bytes)) {
            int saved = statOk && !S_ISREG(st.st_mode) ? EISDIR : errno;
            ::close(fd);
            errno = saved;
            return nullptr;
        }
        auto parsed = std::make_shared<const Parsed>(parse(bytes));
        entries_.push_front({Key(key), *host, FileStamp::of(st), fd, parsed, epoch, counter, seen, checked});
        if (entries_.size() > capacity_) {
            ::close(entries_.back().fd);
            entries_.pop_back();
        }
        return parsed;
    }

private:
    struct Entry {
        Key key;
        std::filesystem::path host;
        FileStamp stamp;
        int fd;
        std::shared_ptr<const Parsed> parsed;
        uint64_t epoch;                          // the root it was found under
        const std::atomic<uint64_t>* counter;    // its shared change count, or null
        uint64_t seen;                           // the count when it was last known current
        long long checked;                       // when its stamp was last compared (ns)
    };

    static long long now()
    {
        timespec t;
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
        return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
    }

    static bool current(Entry& e)
    {
        long long t = now();
        if (e.counter && e.counter->load(std::memory_order_acquire) == e.seen && t - e.checked < kRecheck) return true;
        // Read the count before the stamp: a change after this read moves the count again.
        uint64_t seen = e.counter ? e.counter->load(std::memory_order_acquire) : 0;
        struct stat st;
        if (::stat(e.host.c_str(), &st) != 0 || !(FileStamp::of(st) == e.stamp)) return false;
        e.seen = seen;
        e.checked = t;
        return true;
    }

    std::mutex lock_;
    std::list<Entry> entries_;
    size_t capacity_;
};

}  // namespace ps::fs
