// The status file the status monitor writes and the status pop-up and the driver UI read: where it
// lies, the names of its keys, and the one rule every writer follows.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/types.h"

namespace statusfile {

// Folder, subfolder and file under the user's roaming application data. The monitor creates the
// folders as "VEXO\krm7300"; the pop-up and the driver UI spell the subfolder "KRM7300", which names
// the same folder since folder names compare without regard to case.
inline constexpr char16_t kVendorFolder[] = u"VEXO";
inline constexpr char16_t kModelFolder[] = u"krm7300";
inline constexpr char16_t kModelFolderReaders[] = u"KRM7300";
inline constexpr char16_t kFileName[] = u"StatusWatch.dat";

// Every key of a printer's section (the section is the printer's queue name).
namespace key {
inline constexpr char16_t Status[] = u"Status";                   // "%d" status class
inline constexpr char16_t ValueCode[] = u"ValueCode";             // "%d" status value
inline constexpr char16_t PortName[] = u"PortName";               // port name or address, 63 chars
inline constexpr char16_t Model[] = u"Model";                     // the queue's driver name, 63 chars
inline constexpr char16_t Display[] = u"DISPLAY";                 // "%d" panel kind 0-4
inline constexpr char16_t Cartridge[] = u"Cartridge";             // "%d-%d"
inline constexpr char16_t TonerStatus[] = u"TonerStatus";         // "%d-%d-%d-%d"
inline constexpr char16_t CTonerRemain[] = u"CTonerRemain";       // "%d" 0-255
inline constexpr char16_t MTonerRemain[] = u"MTonerRemain";
inline constexpr char16_t YTonerRemain[] = u"YTonerRemain";
inline constexpr char16_t KTonerRemain[] = u"KTonerRemain";
inline constexpr char16_t FatalError[] = u"FatalError";           // "%d" 16-bit fault code
inline constexpr char16_t ShowDlgAgain[] = u"ShowDlgAgain";       // "0" ask again, "1" the user declined
inline constexpr char16_t RunMode[] = u"RunMode";                 // "0" automatic, "1" the user's request
inline constexpr char16_t Wakeup[] = u"Wakeup";                   // "1" active since the last job start
inline constexpr char16_t CheckTimes[] = u"CheckTimes";           // "%d" idle reports counted
inline constexpr char16_t TonerLow[] = u"TonerLow";               // "%d" toner-low mask
inline constexpr char16_t TonerStatusChange[] = u"TonerStatusChange";  // "0" / "1"
inline constexpr char16_t JobOwner[] = u"JobOwner";               // owner of the current job
inline constexpr char16_t Crc[] = u"CrC";                         // signed "%d" of the colour check value
inline constexpr char16_t SleepTime[] = u"SleepTime";             // "%d"
inline constexpr char16_t SleepTime2[] = u"SleepTime_2";          // "%d"
inline constexpr char16_t StatesMark[] = u"StatesMark";           // "1" static record fetched
inline constexpr char16_t PortType[] = u"PortType";               // "%d" 1 USB, 2 network, 0 other
inline constexpr char16_t WsdPort[] = u"WSDPort";                 // WSD port last resolved
inline constexpr char16_t DeviceName[] = u"DeviceName";           // USB device interface path
inline constexpr char16_t Filename[] = u"Filename";               // colour-collect file, no folder
}  // namespace key

// Defaults of the monitor's readers where the key table gives one other than 0 or "".
inline constexpr char16_t kDefaultCartridge[] = u"0-0";
inline constexpr char16_t kDefaultTonerStatus[] = u"0-0-0-0";
inline constexpr char16_t kDefaultTonerRemain[] = u"-1";
inline constexpr INT kDefaultWakeup = 1;

// The status path's limit, in UTF-16 units with the terminator.
inline constexpr size_t kPathChars = 260;

// The folder under the user's application data (created when missing, with normal attributes), ending
// without a backslash, and the status file in it. Each piece is appended only as far as kPathChars
// allows. Empty when the application-data folder is not known.
struct StatusPaths {
    std::u16string folder;
    std::u16string file;
};
StatusPaths BuildStatusPaths();

// The same path as the pop-up and the driver UI build it, without creating anything.
std::u16string ReaderStatusFilePath();

// Writes one key: up to five tries; then the file is made writable and written once more; only when
// that fails too is it deleted and written anew. Nothing is reported.
void WriteStatusKey(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                    std::u16string_view value);

// Compare-before-write: writes `value` only when it differs from the stored text (read with
// `defaultText`, character for character). True when it wrote.
bool WriteStatusKeyIfChanged(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                             std::u16string_view value, std::u16string_view defaultText);
// The same for numbers, compared as numbers (the stored text read as GetPrivateProfileIntW reads it).
bool WriteStatusNumberIfChanged(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                                int value, int defaultValue);

// Readers with the profile calls' rules; a text is cut to `maxChars` characters.
std::u16string ReadStatusText(std::u16string_view path, std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultText, size_t maxChars);
int ReadStatusNumber(std::u16string_view path, std::u16string_view section, std::u16string_view key, int defaultValue);

// Whether a colour-collect file name from the status file may be used: a plain file name in the
// monitor's folder, never a path that leaves it.
bool IsPlainFileName(std::u16string_view name);

// Test seam: every write of WriteStatusKey goes through this (WritePrivateProfileStringW when empty).
using ProfileWriter = std::function<BOOL(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file)>;
void SetProfileWriterForTest(ProfileWriter writer);

}  // namespace statusfile
