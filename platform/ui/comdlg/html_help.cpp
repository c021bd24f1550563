// HtmlHelpW: no help viewer runs here; the request goes to the debug sink, where tests read it.
#include <cstdio>

#include "base/debug.h"
#include "base/text.h"
#include "ui/common_dialogs.h"

extern "C" HWND HtmlHelpW(HWND owner, LPCWSTR file, UINT command, DWORD_PTR data)
{
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " command=0x%X data=0x%llX\n", command, static_cast<unsigned long long>(data));
    char head[48];
    std::snprintf(head, sizeof head, "HtmlHelpW owner=0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(owner)));
    ps::debug::write(std::string(head) + " file=\"" + ps::to_utf8(ps::wview(file)) + "\"" + numbers);
    return nullptr;
}
