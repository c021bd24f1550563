// Writes the window system's constants, record sizes and field offsets as C macros, for the
// cross-compiler check (window_layout_check.c) that compares them with the Windows headers.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/message_box.h"
#include "base/records.h"
#include "gdi/gdi.h"
#include "ui/common_controls.h"
#include "ui/common_dialogs.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/draw.h"
#include "ui/geometry.h"
#include "ui/hooks.h"
#include "ui/images.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/message_loop.h"
#include "ui/message_queue.h"
#include "ui/messages.h"
#include "ui/paint.h"
#include "ui/propsheet.h"
#include "ui/window.h"

int main()
{
    std::printf("/* Generated from the window system's headers; do not edit. */\n");
#define VALUE(name) std::printf("#define PS_%s 0x%08Xu\n", #name, static_cast<unsigned>(static_cast<uint32_t>(name)));
#define VALUE16(name) std::printf("#define PS_%s 0x%04Xu\n", #name, static_cast<unsigned>(static_cast<uint16_t>(name)));
#define RECORD(type) std::printf("#define PS_SIZEOF_%s %zu\n", #type, sizeof(type));
#define FIELD(type, field) std::printf("#define PS_OFFSET_%s_%s %zu\n", #type, #field, offsetof(type, field));
#include "window_constants.inc"
#include "window_records.inc"
    return 0;
}
