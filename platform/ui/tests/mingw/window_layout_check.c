/* Compiled by the Windows cross-compiler only: its own window-system constants and records must
   equal ours, as the generator wrote them into window_layout.h. */
#define _WIN32_WINNT 0x0A00
#define _WIN32_IE 0x0A00
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dbt.h>
#include <htmlhelp.h>
#include <prsht.h>
#include <richedit.h>
#include <shlobj.h>
#include <stddef.h>

#include "window_layout.h"

#define VALUE(name) _Static_assert((unsigned)(name) == PS_##name, #name " value");
#define VALUE16(name) _Static_assert((unsigned short)(name) == PS_##name, #name " value");
#define RECORD(type) _Static_assert(sizeof(type) == PS_SIZEOF_##type, #type " size");
#define FIELD(type, field) _Static_assert(offsetof(type, field) == PS_OFFSET_##type##_##field, #type "." #field " offset");
#include "window_constants.inc"
#include "window_records.inc"
