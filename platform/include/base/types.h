// The platform's scalar types at their exact widths, and the handle and constant names callers use.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using UCHAR = uint8_t;
using CHAR = char;
using WORD = uint16_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using WCHAR = char16_t;
using LONG = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORDLONG = uint64_t;
using DWORD64 = uint64_t;
using FLOAT = float;
using HRESULT = int32_t;
using COLORREF = uint32_t;
using LANGID = uint16_t;
using LCID = uint32_t;
using ATOM = uint16_t;

using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using SSIZE_T = intptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

using VOID = void;
using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using LPLONG = LONG*;
using LPWORD = WORD*;
using PWSTR = WCHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PCWSTR = const WCHAR*;
using LPSTR = char*;
using LPCSTR = const char*;
using PCSTR = const char*;
using LPBOOL = BOOL*;

// Handles are pointer-sized and opaque; each kind is a distinct pointer type as on the platform.
using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
// Pasting the name makes one struct per handle, so PS_DECLARE_HANDLE(HDC) yields struct HDC__ and
// HDC as HDC__*. Passing an HDC where an HWND is expected then fails to compile, while either
// converts to the untyped HANDLE without a cast; the way back needs one.
#define PS_DECLARE_HANDLE(name) struct name##__ { int unused; }; using name = name##__*
PS_DECLARE_HANDLE(HINSTANCE);
PS_DECLARE_HANDLE(HKEY);
PS_DECLARE_HANDLE(HWND);
PS_DECLARE_HANDLE(HDC);
// The trailing underscore leaves HGDIOBJ free for the void* alias below, which lets a pen, brush,
// font or bitmap be passed as a general object without a cast.
PS_DECLARE_HANDLE(HGDIOBJ_);
PS_DECLARE_HANDLE(HPEN);
PS_DECLARE_HANDLE(HBRUSH);
PS_DECLARE_HANDLE(HFONT);
PS_DECLARE_HANDLE(HBITMAP);
PS_DECLARE_HANDLE(HRGN);
PS_DECLARE_HANDLE(HPALETTE);
PS_DECLARE_HANDLE(HICON);
PS_DECLARE_HANDLE(HCURSOR_);
PS_DECLARE_HANDLE(HMENU);
PS_DECLARE_HANDLE(HRSRC);
PS_DECLARE_HANDLE(HGLOBAL_);
#undef PS_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HCURSOR = HICON;
using PHKEY = HKEY*;
using LSTATUS = LONG;
using REGSAM = DWORD;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
// reinterpret_cast is not allowed in a constant expression, so this is const and not constexpr.
// The value has all bits set and differs from null, so a test for one does not catch the other.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr int MAX_PATH = 260;

// The result is unsigned: 0x12345678 gives 0x5678 here and 0x1234 from HIWORD, but a packed
// coordinate of -1 reads as 65535 until it is cast to SHORT. Bits above the low 32 are ignored by
// both.
constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// The high half is widened before the shift because a WORD promotes to a signed int, where 0x8000
// shifted by 16 would not fit.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }
// Red sits in the lowest byte, so RGB(255, 128, 0) is 0x000080FF, the reverse of the usual RRGGBB
// notation. The top byte stays zero.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return r | (g << 8) | (static_cast<DWORD>(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// Hosts where long is 8 bytes and wchar_t is 4 are the reason the aliases use fixed-width types;
// records built from them depend on these sizes.
static_assert(sizeof(WCHAR) == 2 && sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4);
static_assert(sizeof(LONGLONG) == 8 && sizeof(HANDLE) == sizeof(void*) && sizeof(WPARAM) == sizeof(void*));
static_assert(sizeof(HRESULT) == 4 && sizeof(COLORREF) == 4 && sizeof(SHORT) == 2 && sizeof(WORD) == 2);
