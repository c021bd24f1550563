// Named mutexes shared by every process of the root: a robust process-shared mutex in a mapped file
// per name, and shared file locks that show which processes still hold the name.
#include "named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "base/errors.h"
#include "base/text.h"
#include "clock/blocking.h"
#include "fs/paths.h"
#include "shared_mutex_record.h"

namespace ps::sync {

namespace {

// Serialises creating, opening and dropping names within the process; the lock file does the same
// between processes.
std::mutex& namesLock()
{
    static auto* m = new std::mutex;  // never destroyed: handles may be closed from static destructors
    return *m;
}

std::map<std::u16string, std::weak_ptr<MutexObject>>& liveNames()
{
    static auto* names = new std::map<std::u16string, std::weak_ptr<MutexObject>>;
    return *names;
}

// Holds the root-wide lock file for one create, open or drop.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : fd_(::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// A file name for an object name: object names are case-sensitive and may hold any character but
// "\", so everything outside a plain set is written as %XX of its UTF-8 bytes. Very long names are
// cut and told apart by a hash of the whole name.
std::string fileNameFor(const std::u16string& name)
{
    std::string utf8 = to_utf8(name), out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == ' ' || (c == '.' && i > 0);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    if (out.size() > 200) {
        uint64_t hash = 14695981039346656037ULL;  // FNV-1a: stable across builds and processes
        for (unsigned char c : utf8) hash = (hash ^ c) * 1099511628211ULL;
        char tail[24];
        std::snprintf(tail, sizeof tail, "#%016llx", static_cast<unsigned long long>(hash));
        out = out.substr(0, 180) + tail;
    }
    return out;
}

class NamedMutex final : public MutexObject {
public:
    NamedMutex(std::u16string key, std::filesystem::path file, int fd, SharedMutexRecord* record)
        : key_(std::move(key)), file_(std::move(file)), fd_(fd), record_(record)
    {
    }

    ~NamedMutex() override
    {
        std::lock_guard names(namesLock());
        auto entry = liveNames().find(key_);
        if (entry != liveNames().end() && entry->second.expired()) liveNames().erase(entry);
        FolderLock folder(file_.parent_path().parent_path());
        // Still owned: the kernel's robust list points into the mapping, so it stays mapped until the
        // owner thread ends and the name is marked abandoned for the other processes.
        if (owner_ == 0) ::munmap(record_, sizeof(SharedMutexRecord));
        ::close(fd_);
        // The last holder of the name removes it: nobody else has the file locked.
        int probe = ::open(file_.c_str(), O_RDWR | O_CLOEXEC);
        if (probe >= 0) {
            if (::flock(probe, LOCK_EX | LOCK_NB) == 0) ::unlink(file_.c_str());
            ::close(probe);
        }
    }

    Kind kind() const override { return Kind::Shared; }

    bool signaled(DWORD tid) const override { return owner_ == tid; }

    // Owned by a thread of this process: that thread lets go of it first, on this process's clock.
    bool awaitsOtherProcess(DWORD) const override { return owner_ == 0; }

    bool take(DWORD tid, bool& abandoned) override
    {
        if (owner_ == tid) {
            ++count_;
            return true;
        }
        if (owner_ != 0) return false;  // another thread of this process owns it
        int rc = pthread_mutex_trylock(&record_->mutex);
        if (rc == EOWNERDEAD) {
            pthread_mutex_consistent(&record_->mutex);
            record_->abandoned = 1;
        } else if (rc != 0) {
            return false;
        }
        owner_ = tid;
        count_ = 1;
        tookAbandoned_ = record_->abandoned != 0;
        abandoned = tookAbandoned_;
        record_->abandoned = 0;
        noteOwned(shared_from_this());
        return true;
    }

    void untake(DWORD tid) override
    {
        if (owner_ == tid && count_ == 1 && tookAbandoned_) record_->abandoned = 1;  // the next owner still learns it
        release(tid);
    }

    bool release(DWORD tid) override
    {
        if (owner_ != tid || count_ == 0) return false;
        if (--count_ == 0) {
            owner_ = 0;
            noteReleased(this);
            pthread_mutex_unlock(&record_->mutex);
            clock::notifyAll();  // waiters of this process take it without waiting for their next look
        }
        return true;
    }

    void abandonBy(DWORD tid) override
    {
        if (owner_ != tid) return;
        record_->abandoned = 1;
        owner_ = 0;
        count_ = 0;
        pthread_mutex_unlock(&record_->mutex);
        clock::notifyAll();
    }

private:
    std::u16string key_;
    std::filesystem::path file_;
    int fd_;                      // holds a shared lock on the file for as long as the process has the name
    SharedMutexRecord* record_;
    // Guarded by the state lock.
    DWORD owner_ = 0;             // the owning thread of this process, 0 when no thread here owns it
    DWORD count_ = 0;
    bool tookAbandoned_ = false;
};

SharedMutexRecord* mapRecord(int fd)
{
    void* map = ::mmap(nullptr, sizeof(SharedMutexRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return map == MAP_FAILED ? nullptr : static_cast<SharedMutexRecord*>(map);
}

bool initialiseRecord(SharedMutexRecord* record)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    int rc = pthread_mutex_init(&record->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    record->abandoned = 0;
    record->magic = kSharedMutexMagic;
    return rc == 0;
}

}  // namespace

std::shared_ptr<MutexObject> openNamedMutex(const ObjectName& name, bool create, bool& existed)
{
    std::lock_guard names(namesLock());
    std::u16string key = name.key();
    if (auto live = liveNames()[key].lock()) {
        existed = true;
        return live;
    }
    std::filesystem::path folder = fs::systemDir("objects");
    std::filesystem::path space = folder / (name.global ? "Global" : "Local");
    std::error_code ec;
    std::filesystem::create_directories(space, ec);
    FolderLock lock(folder);
    if (!lock.ok()) return fail<std::shared_ptr<MutexObject>>(nullptr, setLastErrorFromErrno(errno));
    std::filesystem::path file = space / fileNameFor(name.name);

    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Left behind by processes that all died: no holder remains, so the name is gone.
        ::unlink(file.c_str());
        ::close(fd);
        fd = -1;
    }
    existed = fd >= 0;
    if (!existed) {
        if (!create) return fail<std::shared_ptr<MutexObject>>(nullptr, ERROR_FILE_NOT_FOUND);
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return fail<std::shared_ptr<MutexObject>>(nullptr, setLastErrorFromErrno(errno));
        if (::ftruncate(fd, sizeof(SharedMutexRecord)) != 0) {
            DWORD error = setLastErrorFromErrno(errno);
            ::unlink(file.c_str());
            ::close(fd);
            return fail<std::shared_ptr<MutexObject>>(nullptr, error);
        }
    }
    ::flock(fd, LOCK_SH);
    struct stat info {};
    SharedMutexRecord* record = nullptr;
    if (::fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) >= sizeof(SharedMutexRecord)) record = mapRecord(fd);
    if (!record || (existed && record->magic != kSharedMutexMagic) || (!existed && !initialiseRecord(record))) {
        // Not a mutex record: a damaged file is refused, never trusted.
        if (record) ::munmap(record, sizeof(SharedMutexRecord));
        if (!existed) ::unlink(file.c_str());
        ::close(fd);
        return fail<std::shared_ptr<MutexObject>>(nullptr, ERROR_INVALID_HANDLE);
    }
    auto mutex = std::make_shared<NamedMutex>(key, file, fd, record);
    liveNames()[key] = mutex;
    return mutex;
}

}  // namespace ps::sync
