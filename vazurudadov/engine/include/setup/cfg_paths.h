// Every element path of the package configuration that setup reads, spelled as setup passes it,
// and the values built into setup. A path without the leading "/" reads the same element.
#pragma once

namespace ps::setup::cfg {

// Folders and programs.
inline constexpr char16_t kFolderDir[] = u"/SERTUP_INFO/CreateFolder/Folder/Dir";
// The names from here to the mutex are direct children of CreateFolder, while the folder path
// above sits one level deeper, in Folder/Dir. Each spelling, "SERTUP_INFO" included, has to match
// the package configuration, so changing one here alone makes setup ask for a different element.
inline constexpr char16_t kUisName[] = u"/SERTUP_INFO/CreateFolder/uisname";
inline constexpr char16_t kUisExe[] = u"/SERTUP_INFO/CreateFolder/uisexe";
inline constexpr char16_t kIconName[] = u"SERTUP_INFO/CreateFolder/iconname";
inline constexpr char16_t kAppExe[] = u"/SERTUP_INFO/CreateFolder/appexe";
inline constexpr char16_t kPushExe[] = u"/SERTUP_INFO/CreateFolder/pushexe";
inline constexpr char16_t kRelayWatch[] = u"/SERTUP_INFO/CreateFolder/relaywatch";
inline constexpr char16_t kMonitorKey[] = u"/SERTUP_INFO/CreateFolder/monitorkey";
inline constexpr char16_t kVindleDll[] = u"/SERTUP_INFO/CreateFolder/vindledll";
inline constexpr char16_t kWifiExe[] = u"/SERTUP_INFO/CreateFolder/wifiexe";
inline constexpr char16_t kOemFolder[] = u"/SERTUP_INFO/CreateFolder/OEMFolder";
inline constexpr char16_t kUiDat[] = u"/SERTUP_INFO/CreateFolder/uidat";
inline constexpr char16_t kFaxDat[] = u"/SERTUP_INFO/CreateFolder/faxdat";
inline constexpr char16_t kTwainMutex[] = u"/SERTUP_INFO/CreateFolder/TwainMutex";

// Package files.
inline constexpr char16_t kSourceFolderToTemp[] = u"/SERTUP_INFO/FOLDER/sourcefolder2temp";
inline constexpr char16_t kCatFile[] = u"/SERTUP_INFO/CAT/catfile";
inline constexpr char16_t kHelpFile[] = u"/SERTUP_INFO/PRTCHMFILE/source_chm";
inline constexpr char16_t kInfInPackage[] = u"/SERTUP_INFO/INF/Infinpackage";
inline constexpr char16_t kScannerInf[] = u"/SERTUP_INFO/SCINF/InfPath";
// The three DLL lists share the leaf name "source_dll"; the parent element alone tells normal,
// setup and unsetup apart, so a path must never be shortened to its last component.
inline constexpr char16_t kNormalDll[] = u"/SERTUP_INFO/DLL_NORMAL/source_dll";
inline constexpr char16_t kSetupDll[] = u"/SERTUP_INFO/DLL_SETUP/source_dll";
inline constexpr char16_t kUnsetupDll[] = u"/SERTUP_INFO/DLL_UNSETUP/source_dll";
// Source and target name are separate elements under one parent, as for Program below. The leaf
// "sourcefile" also occurs under Program and COPYFILES, so it identifies nothing by itself.
inline constexpr char16_t kTwainSourceFile[] = u"SERTUP_INFO/TwainFile/sourcefile";
inline constexpr char16_t kTwainDstName[] = u"SERTUP_INFO/TwainFile/DstName";
inline constexpr char16_t kProgramSourceFile[] = u"/SERTUP_INFO/Program/sourcefile";
inline constexpr char16_t kProgramDst[] = u"/SERTUP_INFO/Program/Dst";
// A prefix and not a finished path: it ends without a slash, and kCommonGroup and kBitnessGroup
// bring their own, so the group is appended directly after the style. copyListEntries takes both
// parts as its arguments.
inline constexpr char16_t kCopyFiles[] = u"SERTUP_INFO/COPYFILES";          // + style + "/Common" or group
// This path names neither a style nor a group, so the "ID" of a copy list entry is what ties
// source records to their folder.
inline constexpr char16_t kCopyFilesSource[] = u"SERTUP_INFO/COPYFILES/sourcefile";
inline constexpr char16_t kIconFile[] = u"SERTUP_INFO/ICON/iconfile";

// Printer, fax and driver names.
inline constexpr char16_t kModelInfo[] = u"/SERTUP_INFO/MODEL/Model_Info";
inline constexpr char16_t kPrinterQueue[] = u"/SERTUP_INFO/PriName/PriModel";
inline constexpr char16_t kFaxQueue[] = u"/SERTUP_INFO/FaxName/FaxModel";
inline constexpr char16_t kHardwareInfo[] = u"/SERTUP_INFO/Hardware/Hardware_Info";
// The PONEMENT values are siblings under one parent, but the extra data for the two monitors lies
// outside it, in LM_EXTRA and TCPMON_EXTRA.
inline constexpr char16_t kDepFiles[] = u"/SERTUP_INFO/PONEMENT/depfiles";
inline constexpr char16_t kFaxDepFile[] = u"/SERTUP_INFO/PONEMENT/faxdepfile";
inline constexpr char16_t kLmMonitor[] = u"/SERTUP_INFO/PONEMENT/lmmonitor";
inline constexpr char16_t kProcessor[] = u"/SERTUP_INFO/PONEMENT/processor";
inline constexpr char16_t kTcpMonitor[] = u"/SERTUP_INFO/PONEMENT/tcpmonitor";
inline constexpr char16_t kLmExtra[] = u"/SERTUP_INFO/LM_EXTRA/lm_info";
inline constexpr char16_t kTcpMonExtra[] = u"/SERTUP_INFO/TCPMON_EXTRA/tcp_info";
inline constexpr char16_t kKeyType[] = u"/SERTUP_INFO/KEYTYPE/Typename";
inline constexpr char16_t kSuffixName[] = u"/SERTUP_INFO/SUFFIX/suffixName";
// The value sits directly below the root, with no child element as in the neighbouring paths;
// adding a leaf name would address something else.
inline constexpr char16_t kDrvPackageVer[] = u"/SERTUP_INFO/DrvPackageVer";
inline constexpr char16_t kPublisher[] = u"/SERTUP_INFO/manufacturer/Publisher";
inline constexpr char16_t kCompany[] = u"/SERTUP_INFO/manufacturer/Company";
inline constexpr char16_t kUrl[] = u"/SERTUP_INFO/manufacturer/URL";

// Devices and hardware ids.
inline constexpr char16_t kUsbInfo[] = u"/SERTUP_INFO/USB/USB_Info";
inline constexpr char16_t kFaxInfo[] = u"/SERTUP_INFO/Fax/Fax_Info";
inline constexpr char16_t kFaxRestart[] = u"/SERTUP_INFO/Fax/Restart";
// Easily confused with kFaxInfo: that one is Fax/Fax_Info with an underscore, this one
// FaxHID/FaxInfo without.
inline constexpr char16_t kFaxHid[] = u"/SERTUP_INFO/FaxHID/FaxInfo";
inline constexpr char16_t kScannerHid[] = u"/SERTUP_INFO/ScannerHID/ScannerInfo";
inline constexpr char16_t kEwsHid[] = u"/SERTUP_INFO/EWSHID/EWSHIDINFO";
inline constexpr char16_t kDeviceFlag[] = u"/SERTUP_INFO/DEVICEFLAG/Flag";
inline constexpr char16_t kScannerElement[] = u"/SERTUP_INFO/SCANNERMENT/Element";
inline constexpr char16_t kScannerOem[] = u"/SERTUP_INFO/ScannerOem/oem_data";
inline constexpr char16_t kStoreInfo[] = u"/SERTUP_INFO/STOREXP/Store_Info";
// Inf_Data appears under two parents, InfInfo here and FaxInfData on the next line, so the general
// and the fax data stay separate records.
inline constexpr char16_t kInfData[] = u"/SERTUP_INFO/InfInfo/Inf_Data";
inline constexpr char16_t kFaxInfData[] = u"/SERTUP_INFO/FaxInfData/Inf_Data";

// Network.
inline constexpr char16_t kNetModel[] = u"/SERTUP_INFO/NETMDL/MDL";
inline constexpr char16_t kNetType[] = u"/SERTUP_INFO/NETPLATFORM/Nettype";
inline constexpr char16_t kNetPrinter[] = u"/SERTUP_INFO/NETPLATFORM/NetPrinter";
inline constexpr char16_t kDefaultNetInstallType[] = u"/SERTUP_INFO/DefaultNetInstallType/Type";
inline constexpr char16_t kSnmpV1Disable[] = u"/SERTUP_INFO/SNMPv1Disable/Type";

// Wi-Fi.
inline constexpr char16_t kCallInfo[] = u"/SERTUP_INFO/CALLWIFI/CallInfo";
inline constexpr char16_t kSoc[] = u"/SERTUP_INFO/CALLWIFI/Soc";
inline constexpr char16_t kSsidAclCmd[] = u"/SERTUP_INFO/CALLWIFI/SsidAclCmd";
inline constexpr char16_t kWpaMode[] = u"/SERTUP_INFO/CALLWIFI/WPAMode";
inline constexpr char16_t kWifiSupport[] = u"/SERTUP_INFO/CALLWIFI/WIFISUPPORT";

// Texts, documents and switches.
inline constexpr char16_t kHeadingLine[] = u"/SERTUP_INFO/Headingline/Content";
// ReadMultiFuncType reads this value and packageKind() hands out the stored result, so the read
// has to come before the first use of the kind.
inline constexpr char16_t kMultiFuncType[] = u"/SERTUP_INFO/MultiFunc/Type";
inline constexpr char16_t kPrinterType[] = u"/SERTUP_INFO/PRINTERTYPE/TYPE";
inline constexpr char16_t kWelcomeName[] = u"SERTUP_INFO/WELCOME_NAME/rc";
inline constexpr char16_t kScanAppName[] = u"SERTUP_INFO/SCANAPP_NAME/rc";
inline constexpr char16_t kScanRelayName[] = u"SERTUP_INFO/SCANRELAY_NAME/rc";
inline constexpr char16_t kLicence[] = u"/SERTUP_INFO/LICENCE/source_txt";
inline constexpr char16_t kPrivacy[] = u"/SERTUP_INFO/PRIVACY/source_txt";
inline constexpr char16_t kManualType[] = u"/SERTUP_INFO/MANUAL/TYPE";
inline constexpr char16_t kManualFileName[] = u"/SERTUP_INFO/MANUAL/manual_filename";
inline constexpr char16_t kManualDoc[] = u"/SERTUP_INFO/MANUAL/source_doc";
// The doubled name is intended as parent and child: an element SupportOCR inside an element
// SupportOCR.
inline constexpr char16_t kSupportOcr[] = u"/SERTUP_INFO/SupportOCR/SupportOCR";
inline constexpr char16_t kOcrPackage[] = u"/SERTUP_INFO/OCRpkg/pkgname";
// RunStartUpProcesses starts the programs listed here and also gives each one a log-on start
// value, so an entry has an effect beyond the installation run.
inline constexpr char16_t kStartUpProcess[] = u"/SERTUP_INFO/StartUp/Process";
inline constexpr char16_t kStopProcessFiles[] = u"/SERTUP_INFO/STOPPROCESS/files";

// Values of this build. Setup is one 64-bit build: "%Systembit%" is "x64", the per-bitness copy
// lists end in "/x64" and the spooler environment is "Windows x64".
inline constexpr char16_t kSystembitMarker[] = u"%Systembit%";
// Replaces the marker inside package file names and therefore has no slash:
// "drv\%Systembit%\a.dll" becomes "drv\x64\a.dll". A slash here would end up in the middle of the
// file path.
inline constexpr char16_t kSystembit[] = u"x64";
// Unlike kSystembit this carries the leading slash, because it is joined straight onto the style
// in a copy list path. The array holds 5 units with its terminator, so take the length as a string
// (4) and not from sizeof.
inline constexpr char16_t kBitnessGroup[] = u"/x64";
inline constexpr char16_t kCommonGroup[] = u"/Common";

// The maker's web address and company names for an uninstall entry whose package gives none.
inline constexpr char16_t kBuiltinUrl[] = u"https://www.example.com/";
// The constants make no language choice themselves; the code that writes the uninstall entry has
// to pick the English or the Chinese name.
inline constexpr char16_t kBuiltinCompanyEnglish[] = u"VEXO";
// The literal holds non-ASCII characters, so the compiler must read this header in the encoding it
// is saved in. Both characters take one UTF-16 unit each, which gives 7 units before the
// terminator.
inline constexpr char16_t kBuiltinCompanyChinese[] = u"VEXO 公司";

}  // namespace ps::setup::cfg
