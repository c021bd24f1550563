// The process-wide values of setup and its small shared routines: package folder, heading text,
// package kind, interface texts, the UI language name, the 64-bit test and the right-to-left rule.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace ps::setup {

// The folder above the running program's folder, with a trailing backslash.
void InitModuleDir();
const std::u16string& packageFolder();

// The heading text ("/SERTUP_INFO/Headingline/Content", cut to 1,023) that replaces "%Text%" in every
// interface text: the one value of the UI controls, which ::ReadHeadingText reads from the loaded
// configuration.
std::u16string headingText();

// The package kind ("/SERTUP_INFO/MultiFunc/Type", cut to 255).
void ReadMultiFuncType();
const std::u16string& packageKind();

// String resource id of the current resource module, every "%Text%" replaced by the heading text,
// into buffer (512 characters with the terminator). A missing resource leaves the buffer as it was.
inline constexpr int kResTextSize = 512;
void LoadResText(UINT id, LPWSTR buffer);
std::u16string loadResText(UINT id);  // the same as a string (empty when missing)

// The language name of the user's default UI language (buffer of 128 characters).
void GetUILanguageName(LPWSTR buffer);
std::u16string uiLanguageName();
std::u16string_view languageNameOf(LANGID language);

// Windows itself is 64-bit: GetNativeSystemInfo bound from "kernel32.dll" reports AMD64 or IA64.
bool Is64BitWindows();

// The message-box type with right-to-left reading and right alignment added for "Arabic" and
// "Hebrew" (exact, case-sensitive).
bool isRightToLeftLanguage(std::u16string_view languageName);
UINT rightToLeftType(UINT type, std::u16string_view languageName);

// Every occurrence of "%Text%" replaced by the heading text.
std::u16string withHeadingText(std::u16string_view text);

}  // namespace ps::setup
