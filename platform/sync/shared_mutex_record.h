// The record behind a named mutex: a file under the root's "objects" folder, mapped by every process
// that holds the name.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

namespace ps::sync {

// Shared memory between processes of one host and one build, never written to disk in a portable
// form: the host's robust, process-shared mutex sits in it as it is.
struct SharedMutexRecord {
    uint32_t magic;          // kSharedMutexMagic once initialised
    uint32_t abandoned;      // 1: the last owner ended (or gave it back from a failed wait-all) without releasing
    pthread_mutex_t mutex;   // robust: the kernel marks it when its owner dies, SIGKILL included
};
inline constexpr uint32_t kSharedMutexMagic = 0x5854554D;  // "MUTX"
static_assert(offsetof(SharedMutexRecord, magic) == 0);
static_assert(offsetof(SharedMutexRecord, abandoned) == 4);
static_assert(offsetof(SharedMutexRecord, mutex) == 8);
static_assert(sizeof(SharedMutexRecord) == 8 + sizeof(pthread_mutex_t));

}  // namespace ps::sync
