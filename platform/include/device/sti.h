// The Still Image interface of "sti.dll": the launch information of the event that started a program and
// the device values it reads. Loaded by name: StiCreateInstance through GetProcAddress.
#pragma once

#include "ole/objbase.h"

inline constexpr DWORD STI_VERSION_REAL = 0x00000002;
inline constexpr DWORD STI_VERSION_FLAG_UNICODE = 0x01000000;
inline constexpr DWORD STI_VERSION = STI_VERSION_REAL | STI_VERSION_FLAG_UNICODE;
inline constexpr DWORD STI_MAX_INTERNAL_NAME_LENGTH = 128;

// The launch record the stand-in answers from, written by `relayctl sti` (profile file in the root).
inline constexpr const WCHAR* kStiLaunchRecordPath = u"C:\\Windows\\sti_launch.ini";

// Only the members callers use are written; the others answer E_NOTIMPL with a debug line. The order
// is the interface's.
struct IStillImageW : IUnknown {
    virtual HRESULT Initialize(HINSTANCE instance, DWORD version) = 0;
    virtual HRESULT GetDeviceList(DWORD type, DWORD flags, DWORD* count, LPVOID* list) = 0;
    virtual HRESULT GetDeviceInfo(LPWSTR deviceName, LPVOID* info) = 0;
    virtual HRESULT CreateDevice(LPWSTR deviceName, DWORD mode, LPVOID* device, IUnknown* outer) = 0;
    // type: REG_BINARY or REG_SZ. HRESULT_FROM_WIN32(ERROR_MORE_DATA) with the needed size in *size when
    // the buffer is too small.
    virtual HRESULT GetDeviceValue(LPWSTR deviceName, LPWSTR valueName, LPDWORD type, LPBYTE data, LPDWORD size) = 0;
    virtual HRESULT SetDeviceValue(LPWSTR deviceName, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size) = 0;
    // deviceName: STI_MAX_INTERNAL_NAME_LENGTH characters; eventName: 40 characters.
    virtual HRESULT GetSTILaunchInformation(LPWSTR deviceName, DWORD* eventCode, LPWSTR eventName) = 0;
};

extern "C" {
HRESULT StiCreateInstanceW(HINSTANCE instance, DWORD version, IStillImageW** sti, IUnknown* outer);
}
using StiCreateInstanceProc = HRESULT (*)(HINSTANCE, DWORD, IStillImageW**, IUnknown*);
