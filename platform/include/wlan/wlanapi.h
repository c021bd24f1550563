// The WLAN client interface of the built-in "wlanapi.dll": interfaces, visible networks and access
// points, the current connection and stored profiles, answered from the file that PRINTSUITE_WLAN names.
//
// The file is JSON:
//   {"interfaces": [{"guid": "{...}", "description": "...", "state": 1,
//                    "networks": [{"ssid": "<hex>", "profile": "...", "connected": true}],
//                    "bss": [{"ssid": "<hex>", "frequency": 2437000}],
//                    "connection": {"mode": 0, "profile": "...", "ssid": "<hex>"}}],
//    "profiles": {"<profile name>": "<profile XML>"},
//    "missing": ["WlanGetNetworkBssList" | "wlanapi.dll"],
//    "fail": {"<function>": <error code>}}
// An SSID is its bytes in hex (at most 32 bytes). Without the setting, or when its file does not
// exist, the machine has no wireless interface. "missing" takes one export away, or the whole library
// (LoadLibrary fails); "fail" makes a function answer with that error, for the caller's error paths.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/records.h"
#include "base/types.h"

inline constexpr DWORD WLAN_MAX_NAME_LENGTH = 256;
inline constexpr DWORD DOT11_SSID_MAX_LENGTH = 32;
inline constexpr DWORD DOT11_RATE_SET_MAX_LENGTH = 126;

struct DOT11_SSID {
    ULONG uSSIDLength;
    UCHAR ucSSID[DOT11_SSID_MAX_LENGTH];
};
using PDOT11_SSID = DOT11_SSID*;
static_assert(sizeof(DOT11_SSID) == 36);

using DOT11_MAC_ADDRESS = UCHAR[6];

// WLAN_INTERFACE_STATE
inline constexpr DWORD wlan_interface_state_not_ready = 0;
inline constexpr DWORD wlan_interface_state_connected = 1;
inline constexpr DWORD wlan_interface_state_ad_hoc_network_formed = 2;
inline constexpr DWORD wlan_interface_state_disconnecting = 3;
inline constexpr DWORD wlan_interface_state_disconnected = 4;
inline constexpr DWORD wlan_interface_state_associating = 5;
inline constexpr DWORD wlan_interface_state_discovering = 6;
inline constexpr DWORD wlan_interface_state_authenticating = 7;
using WLAN_INTERFACE_STATE = DWORD;

// WLAN_CONNECTION_MODE
inline constexpr DWORD wlan_connection_mode_profile = 0;
inline constexpr DWORD wlan_connection_mode_temporary_profile = 1;
inline constexpr DWORD wlan_connection_mode_discovery_secure = 2;
inline constexpr DWORD wlan_connection_mode_discovery_unsecure = 3;
inline constexpr DWORD wlan_connection_mode_auto = 4;
inline constexpr DWORD wlan_connection_mode_invalid = 5;
using WLAN_CONNECTION_MODE = DWORD;

// DOT11_BSS_TYPE
inline constexpr DWORD dot11_BSS_type_infrastructure = 1;
inline constexpr DWORD dot11_BSS_type_independent = 2;
inline constexpr DWORD dot11_BSS_type_any = 3;
using DOT11_BSS_TYPE = DWORD;

// WLAN_INTF_OPCODE: only the current connection is answered.
inline constexpr DWORD wlan_intf_opcode_current_connection = 7;
using WLAN_INTF_OPCODE = DWORD;
inline constexpr DWORD wlan_opcode_value_type_query_only = 0;
using WLAN_OPCODE_VALUE_TYPE = DWORD;

inline constexpr DWORD WLAN_AVAILABLE_NETWORK_CONNECTED = 0x00000001;
inline constexpr DWORD WLAN_AVAILABLE_NETWORK_HAS_PROFILE = 0x00000002;
inline constexpr DWORD WLAN_PROFILE_GET_PLAINTEXT_KEY = 0x00000004;
inline constexpr DWORD WLAN_READ_ACCESS = 0x00020001;
inline constexpr DWORD WLAN_EXECUTE_ACCESS = 0x00020021;
inline constexpr DWORD ERROR_INVALID_STATE = 5023;

struct WLAN_INTERFACE_INFO {
    GUID InterfaceGuid;
    WCHAR strInterfaceDescription[WLAN_MAX_NAME_LENGTH];
    WLAN_INTERFACE_STATE isState;
};
static_assert(sizeof(WLAN_INTERFACE_INFO) == 532);
static_assert(offsetof(WLAN_INTERFACE_INFO, isState) == 528);

struct WLAN_INTERFACE_INFO_LIST {
    DWORD dwNumberOfItems;
    DWORD dwIndex;
    WLAN_INTERFACE_INFO InterfaceInfo[1];  // dwNumberOfItems records
};
using PWLAN_INTERFACE_INFO_LIST = WLAN_INTERFACE_INFO_LIST*;
static_assert(sizeof(WLAN_INTERFACE_INFO_LIST) == 540);

struct WLAN_AVAILABLE_NETWORK {
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    DOT11_SSID dot11Ssid;
    DOT11_BSS_TYPE dot11BssType;
    ULONG uNumberOfBssids;
    BOOL bNetworkConnectable;
    DWORD wlanNotConnectableReason;
    ULONG uNumberOfPhyTypes;
    DWORD dot11PhyTypes[8];
    BOOL bMorePhyTypes;
    ULONG wlanSignalQuality;  // 0-100
    BOOL bSecurityEnabled;
    DWORD dot11DefaultAuthAlgorithm;
    DWORD dot11DefaultCipherAlgorithm;
    DWORD dwFlags;  // WLAN_AVAILABLE_NETWORK_CONNECTED, WLAN_AVAILABLE_NETWORK_HAS_PROFILE
    DWORD dwReserved;
};
static_assert(sizeof(WLAN_AVAILABLE_NETWORK) == 628);
static_assert(offsetof(WLAN_AVAILABLE_NETWORK, dot11Ssid) == 512);
static_assert(offsetof(WLAN_AVAILABLE_NETWORK, dwFlags) == 620);

struct WLAN_AVAILABLE_NETWORK_LIST {
    DWORD dwNumberOfItems;
    DWORD dwIndex;
    WLAN_AVAILABLE_NETWORK Network[1];  // dwNumberOfItems records
};
using PWLAN_AVAILABLE_NETWORK_LIST = WLAN_AVAILABLE_NETWORK_LIST*;
static_assert(sizeof(WLAN_AVAILABLE_NETWORK_LIST) == 636);

struct WLAN_RATE_SET {
    ULONG uRateSetLength;
    USHORT usRateSet[DOT11_RATE_SET_MAX_LENGTH];
};
static_assert(sizeof(WLAN_RATE_SET) == 256);

struct WLAN_BSS_ENTRY {
    DOT11_SSID dot11Ssid;
    ULONG uPhyId;
    DOT11_MAC_ADDRESS dot11Bssid;
    DOT11_BSS_TYPE dot11BssType;
    DWORD dot11BssPhyType;
    LONG lRssi;
    ULONG uLinkQuality;
    BOOLEAN bInRegDomain;
    USHORT usBeaconPeriod;
    ULONGLONG ullTimestamp;
    ULONGLONG ullHostTimestamp;
    USHORT usCapabilityInformation;
    ULONG ulChCenterFrequency;  // kHz
    WLAN_RATE_SET wlanRateSet;
    ULONG ulIeOffset;  // from the entry's start
    ULONG ulIeSize;
};
static_assert(sizeof(WLAN_BSS_ENTRY) == 360);
static_assert(offsetof(WLAN_BSS_ENTRY, dot11BssType) == 48);
static_assert(offsetof(WLAN_BSS_ENTRY, ullTimestamp) == 72);
static_assert(offsetof(WLAN_BSS_ENTRY, ulChCenterFrequency) == 92);
static_assert(offsetof(WLAN_BSS_ENTRY, ulIeOffset) == 352);

struct WLAN_BSS_LIST {
    DWORD dwTotalSize;  // of the whole list, in bytes
    DWORD dwNumberOfItems;
    WLAN_BSS_ENTRY wlanBssEntries[1];  // dwNumberOfItems records
};
using PWLAN_BSS_LIST = WLAN_BSS_LIST*;
static_assert(sizeof(WLAN_BSS_LIST) == 368);
static_assert(offsetof(WLAN_BSS_LIST, wlanBssEntries) == 8);

struct WLAN_ASSOCIATION_ATTRIBUTES {
    DOT11_SSID dot11Ssid;
    DOT11_BSS_TYPE dot11BssType;
    DOT11_MAC_ADDRESS dot11Bssid;
    DWORD dot11PhyType;
    ULONG uDot11PhyIndex;
    ULONG wlanSignalQuality;
    ULONG ulRxRate;
    ULONG ulTxRate;
};
static_assert(sizeof(WLAN_ASSOCIATION_ATTRIBUTES) == 68);

struct WLAN_SECURITY_ATTRIBUTES {
    BOOL bSecurityEnabled;
    BOOL bOneXEnabled;
    DWORD dot11AuthAlgorithm;
    DWORD dot11CipherAlgorithm;
};
static_assert(sizeof(WLAN_SECURITY_ATTRIBUTES) == 16);

struct WLAN_CONNECTION_ATTRIBUTES {
    WLAN_INTERFACE_STATE isState;
    WLAN_CONNECTION_MODE wlanConnectionMode;
    WCHAR strProfileName[WLAN_MAX_NAME_LENGTH];
    WLAN_ASSOCIATION_ATTRIBUTES wlanAssociationAttributes;
    WLAN_SECURITY_ATTRIBUTES wlanSecurityAttributes;
};
using PWLAN_CONNECTION_ATTRIBUTES = WLAN_CONNECTION_ATTRIBUTES*;
static_assert(sizeof(WLAN_CONNECTION_ATTRIBUTES) == 604);
static_assert(offsetof(WLAN_CONNECTION_ATTRIBUTES, wlanAssociationAttributes) == 520);
static_assert(offsetof(WLAN_CONNECTION_ATTRIBUTES, wlanSecurityAttributes) == 588);

extern "C" {
// Client versions 1 and 2; the negotiated version is 2 (1 for a version-1 client).
DWORD WlanOpenHandle(DWORD dwClientVersion, PVOID pReserved, PDWORD pdwNegotiatedVersion, PHANDLE phClientHandle);
DWORD WlanCloseHandle(HANDLE hClientHandle, PVOID pReserved);
// Frees a list or text one of these functions handed out.
void WlanFreeMemory(PVOID pMemory);
DWORD WlanEnumInterfaces(HANDLE hClientHandle, PVOID pReserved, PWLAN_INTERFACE_INFO_LIST* ppInterfaceList);
DWORD WlanGetAvailableNetworkList(HANDLE hClientHandle, const GUID* pInterfaceGuid, DWORD dwFlags, PVOID pReserved,
                                  PWLAN_AVAILABLE_NETWORK_LIST* ppAvailableNetworkList);
// Null pDot11Ssid: every access point of the interface.
DWORD WlanGetNetworkBssList(HANDLE hClientHandle, const GUID* pInterfaceGuid, const DOT11_SSID* pDot11Ssid,
                            DOT11_BSS_TYPE dot11BssType, BOOL bSecurityEnabled, PVOID pReserved,
                            PWLAN_BSS_LIST* ppWlanBssList);
// wlan_intf_opcode_current_connection only (WLAN_CONNECTION_ATTRIBUTES); ERROR_INVALID_STATE when the
// interface is not connected.
DWORD WlanQueryInterface(HANDLE hClientHandle, const GUID* pInterfaceGuid, WLAN_INTF_OPCODE OpCode, PVOID pReserved,
                         PDWORD pdwDataSize, PVOID* ppData, WLAN_OPCODE_VALUE_TYPE* pWlanOpcodeValueType);
// The profile's XML. Its key stays readable only when *pdwFlags asks for WLAN_PROFILE_GET_PLAINTEXT_KEY;
// otherwise a readable key comes back as an opaque hex text marked <protected>true</protected>.
DWORD WlanGetProfile(HANDLE hClientHandle, const GUID* pInterfaceGuid, LPCWSTR strProfileName, PVOID pReserved,
                     LPWSTR* pstrProfileXml, DWORD* pdwFlags, DWORD* pdwGrantedAccess);
}

namespace ps::wlan {

struct Network {
    std::string ssid;  // raw bytes
    std::u16string profile;
    bool connected = false;
};

struct AccessPoint {
    std::string ssid;  // raw bytes
    ULONG frequency = 0;  // centre frequency in kHz
};

struct Connection {
    DWORD mode = wlan_connection_mode_profile;
    std::u16string profile;
    std::string ssid;  // raw bytes
};

struct Interface {
    GUID guid{};
    std::u16string description;
    DWORD state = wlan_interface_state_not_ready;
    std::vector<Network> networks;
    std::vector<AccessPoint> accessPoints;
    std::optional<Connection> connection;
};

struct Machine {
    std::vector<Interface> interfaces;
    std::map<std::u16string, std::u16string> profiles;  // name -> XML
    std::vector<std::string> missing;                  // "wlanapi.dll" or export names
    std::map<std::string, DWORD> failures;             // export name -> error code
};

// Reads a PRINTSUITE_WLAN file's text; nullopt with `why` naming the fault.
std::optional<Machine> parseMachine(std::string_view text, std::string* why = nullptr);

}  // namespace ps::wlan
