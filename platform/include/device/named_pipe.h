// Named pipes, client side: "\\.\pipe\NAME" is a Unix seqpacket socket in the root's "pipes" folder,
// one message per WriteFile. The client only talks to a server of its own user (or root).
#pragma once

#include <filesystem>
#include <string_view>

#include "base/types.h"

inline constexpr DWORD PIPE_READMODE_BYTE = 0x00000000;
inline constexpr DWORD PIPE_READMODE_MESSAGE = 0x00000002;
inline constexpr DWORD NMPWAIT_USE_DEFAULT_WAIT = 0x00000000;
inline constexpr DWORD NMPWAIT_WAIT_FOREVER = 0xFFFFFFFF;

extern "C" {
// Waits on the process clock until an instance of the pipe accepts a connection: TRUE, or FALSE with
// ERROR_SEM_TIMEOUT after `timeout` ms, ERROR_FILE_NOT_FOUND when no server has the name.
BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeout);
// Sets the read mode of a pipe handle (byte or message); the other two values are accepted and ignored.
BOOL SetNamedPipeHandleState(HANDLE pipe, LPDWORD mode, LPDWORD maxCollectionCount, LPDWORD collectDataTimeout);
}

namespace ps::device {

// True for "\\.\pipe\..." (any case).
bool isPipeName(std::u16string_view name);

// The socket that serves a pipe name (a server binds and listens on it as SOCK_SEQPACKET).
std::filesystem::path pipeSocketOf(std::u16string_view name);

// CreateFileW's work for a pipe name: the connected handle, or INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND (no server), ERROR_PIPE_BUSY (every instance busy: its backlog is full) or
// ERROR_ACCESS_DENIED (the server runs as another user).
HANDLE openPipe(std::u16string_view name);

}  // namespace ps::device
