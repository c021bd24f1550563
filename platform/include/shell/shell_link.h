// The shell link object: CoCreateInstance of CLSID_ShellLink gives an IShellLinkW whose IPersistFile
// writes a real shell link (.lnk) file: header, link info with the target's local path, string data.
#pragma once

#include <cstddef>

#include "base/errors.h"
#include "base/records.h"
#include "base/types.h"
#include "ole/objbase.h"

using LPCOLESTR = const WCHAR*;
using REFCLSID = const CLSID&;

inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);

inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IShellLinkW : IUnknown {
    virtual HRESULT SetPath(LPCWSTR file) = 0;
    virtual HRESULT SetArguments(LPCWSTR arguments) = 0;
    virtual HRESULT SetDescription(LPCWSTR description) = 0;
    virtual HRESULT SetWorkingDirectory(LPCWSTR folder) = 0;
    virtual HRESULT SetShowCmd(int showCommand) = 0;
    virtual HRESULT SetIconLocation(LPCWSTR iconPath, int iconIndex) = 0;

protected:
    ~IShellLinkW() = default;
};

struct IPersistFile : IUnknown {
    // Writes the link to fileName (a Windows path); remember is accepted and ignored.
    virtual HRESULT Save(LPCOLESTR fileName, BOOL remember) = 0;

protected:
    ~IPersistFile() = default;
};

inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;

extern "C" {
// Counted per thread; S_FALSE when the thread had already initialised.
HRESULT CoInitialize(LPVOID reserved);
// The same count; only the single-threaded apartment exists, with or without OLE1 DDE: any other
// concurrency model is E_INVALIDARG.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();
// Only the shell link class exists (REGDB_E_CLASSNOTREG for others); CO_E_NOTINITIALIZED before
// CoInitialize on the calling thread.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
}
