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
#include <optional>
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

// Keeps the parsed form of recently read files, each under a caller's key (a Windows name, a hive).
// An entry holds its file open, so the inode cannot be freed and handed to a newer file while the
// entry lives: an equal stamp is the very file that was read. A hit costs one stat(); on any change the
// caller's resolver is asked for the host path again, so a hit never skips a check a miss would make.
template <class Parsed>
class FileCache {
public:
    using Resolver = std::function<std::optional<std::filesystem::path>()>;
    using Parser = std::function<Parsed(std::string_view bytes)>;

    explicit FileCache(size_t capacity = 32) : capacity_(capacity) {}
    ~FileCache()
    {
        for (auto& e : entries_) ::close(e.fd);
    }
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    // The parsed contents, or null: the resolver failed (its last error stands) or the file could
    // not be read (errno set; ENOENT for a missing file).
    std::shared_ptr<const Parsed> get(const std::string& key, const Resolver& resolve, const Parser& parse)
    {
        std::lock_guard guard(lock_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->key != key) continue;
            struct stat st;
            if (::stat(it->host.c_str(), &st) == 0 && FileStamp::of(st) == it->stamp) {
                entries_.splice(entries_.begin(), entries_, it);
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
        entries_.push_front({key, *host, FileStamp::of(st), fd, parsed});
        if (entries_.size() > capacity_) {
            ::close(entries_.back().fd);
            entries_.pop_back();
        }
        return parsed;
    }

private:
    struct Entry {
        std::string key;
        std::filesystem::path host;
        FileStamp stamp;
        int fd;
        std::shared_ptr<const Parsed> parsed;
    };

    std::mutex lock_;
    std::list<Entry> entries_;
    size_t capacity_;
};

}  // namespace ps::fs
