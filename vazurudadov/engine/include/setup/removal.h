// The removal routines of the uninstaller (and of a few install steps): the package's device nodes,
// the re-install marks, the printer- and still-image-class entries, registry trees, the product keys
// and the files copied into Windows folders. Each reports through its result and the debug output.
#pragma once

#include <string>
#include <string_view>

#include "device/setupapi.h"

namespace ps::setup {

// Removes the USB printer nodes ("USBPRINT") whose instance ids begin, letter case ignored, with the
// model's "DEVICEFLAG/Flag" text, or with any of those texts when the key is empty. 0 done, 2 no
// prefix or no device list.
int DeleteDevices(std::u16string_view modelKey);
// The same for the scanner nodes ("USB") of "ScannerHID/ScannerInfo".
int DeleteScannerDevices(std::u16string_view modelKey);
// One removal through the class installer: "success", "reboot" (the system asks for a restart) or "fail".
std::u16string RemoveDeviceNode(HDEVINFO set, SP_DEVINFO_DATA* device);
// Every device of every class that the package's USB table names, through "newdev.dll"'s
// DiUninstallDevice; 1 done, 0 when the library, the function or the list is missing, or a call failed.
int UninstallUsbPrintDevices();
// CONFIGFLAG_REINSTALL on every device of the enumerator; 1, or 0 at the first failure.
int SetUsbReinstallFlag(std::u16string_view enumerator);
// The printer-class driver keys whose "DriverDesc" is a model name or its fax form; 1.
int DeletePrinterClassDrivers();
// The still-image class entries (below the HKLM class key) whose "DriverDesc" is the scanner key's
// "SCANNERMENT/Element" text, each with all below it.
void DeleteScannerElement(std::u16string_view classKeyPath, std::u16string_view scannerKey);
// Every subkey of the HKLM key, depth first; the key itself stays.
void DeleteRegistryTree(std::u16string_view keyPath);
// The product's key chain ("SOFTWARE\<Dir>\<Dir>...") directly and under "SOFTWARE\Wow6432Node"; 0, or
// 3 when neither exists.
int DeleteProductKeys();
// The files the "/Common" and "/x64" copy lists put into the Windows folders.
void DeleteCopiedFiles();
// The TWAIN files of "TwainFile/DstName".
void DeleteTwainFiles();

// A key and everything below it, depth first; ERROR_FILE_NOT_FOUND when it does not exist.
LSTATUS deleteKeyTree(HKEY parent, std::u16string_view path);

}  // namespace ps::setup
