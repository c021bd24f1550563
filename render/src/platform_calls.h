// The platform calls the renderer makes, in one place.
#pragma once

#include "base/debug.h"
#include "base/errors.h"
#include "base/text.h"
#include "base/types.h"
#include "clock/time.h"
#include "fs/files.h"
#include "fs/folders.h"
#include "fs/paths.h"
#include "fs/special_folders.h"
#include "memory/global_memory.h"
#include "memory/heap.h"
#include "module/library.h"
#include "spool/winspool.h"
#include "sync/thread.h"
#include "sysinfo/sysinfo.h"

namespace render {

// An export bound by name as the function type it has.
template <class Function>
Function exportOf(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace render
