// A per-process cache of parsed files that notices every committed change by any process.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "fs/atomic_file.h"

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

// Keeps the parsed form of recently read files. Each entry holds its file open, so the inode cannot be
// freed and handed to a newer file while the entry lives: an equal stamp is the same committed file.
// Checking an entry costs one stat().
template <class Parsed>
class FileCache {
public:
    using Parser = std::function<Parsed(std::string_view bytes)>;

    explicit FileCache(size_t capacity = 32) : capacity_(capacity) {}
    ~FileCache()
    {
        for (auto& e : entries_) ::close(e.fd);
    }

    // The parsed contents of `file`, or null with errno set (ENOENT for a missing file).
    std::shared_ptr<const Parsed> get(const std::filesystem::path& file, const Parser& parse)
    {
        struct stat st;
        if (::stat(file.c_str(), &st) != 0) return nullptr;
        FileStamp now = FileStamp::of(st);
        std::lock_guard guard(lock_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->path != file) continue;
            if (it->stamp == now) {
                entries_.splice(entries_.begin(), entries_, it);
                return it->parsed;
            }
            ::close(it->fd);
            entries_.erase(it);
            break;
        }
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return nullptr;
        std::string bytes;
        if (::fstat(fd, &st) != 0 || !readToEnd(fd, bytes)) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            return nullptr;
        }
        auto parsed = std::make_shared<const Parsed>(parse(bytes));
        entries_.push_front({file, FileStamp::of(st), fd, parsed});
        if (entries_.size() > capacity_) {
            ::close(entries_.back().fd);
            entries_.pop_back();
        }
        return parsed;
    }

    // Forgets a file (after this process replaced it, the next get() reads it again anyway).
    void forget(const std::filesystem::path& file)
    {
        std::lock_guard guard(lock_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->path == file) {
                ::close(it->fd);
                entries_.erase(it);
                return;
            }
    }

private:
    struct Entry {
        std::filesystem::path path;
        FileStamp stamp;
        int fd;
        std::shared_ptr<const Parsed> parsed;
    };

    std::mutex lock_;
    std::list<Entry> entries_;
    size_t capacity_;
};

}  // namespace ps::fs
