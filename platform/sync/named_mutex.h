// Named mutexes, shared by every process that uses the sandbox root.
#pragma once

#include <memory>

#include "mutex_object.h"
#include "object_name.h"

namespace ps::sync {

// The process's object for a named mutex, creating the name when `create` is set. `existed` tells
// whether the name was there already. Null with the last error set on failure (ERROR_FILE_NOT_FOUND
// when opening a name nobody holds).
std::shared_ptr<MutexObject> openNamedMutex(const ObjectName& name, bool create, bool& existed);

}  // namespace ps::sync
