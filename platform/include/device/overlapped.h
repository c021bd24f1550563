// Overlapped transfers on device files opened with FILE_FLAG_OVERLAPPED: a read that finds nothing
// waiting is left pending and completes (its event set) when the device sends or it is cancelled.
#pragma once

#include "base/types.h"
#include "fs/files.h"

// OVERLAPPED.Internal holds the transfer's status as the platform keeps it.
inline constexpr ULONG_PTR STATUS_PENDING = 0x103;

extern "C" {
// The bytes the transfer moved; FALSE with its error (ERROR_OPERATION_ABORTED when cancelled,
// ERROR_HANDLE_EOF when the device hung up), or ERROR_IO_INCOMPLETE when it is still pending and
// `wait` is not set. With `wait` it waits for the transfer's event on the process clock.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
// Cancels the handle's pending transfers; they complete with ERROR_OPERATION_ABORTED.
BOOL CancelIo(HANDLE file);
}
