// Message boxes as windows: when the thread has a computer-based-training hook, a box becomes a
// "#32770" window with its caption, text and buttons, activated through the hook so the hook can
// relabel it; what the hook left is what the box showed.
#include <algorithm>

#include "base/message_box.h"
#include "core_private.h"
#include "dialog_internal.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_template.h"
#include "ui/window.h"

namespace {

// Builds a dialog from a message box's data, lets the hook change it, and copies the resulting
// texts back into that data. A static initializer registers present as the presenter; present
// makes the template, creates and shows the window, reads it and destroys it again. No message
// loop runs here and no button is chosen.
INT_PTR boxProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void present(HWND owner, UINT type, ps::message_box::Shown& box)
{
    if (!ps::ui::detail::threadHasActivationHook()) return;
    ps::ui::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    if (type & MB_RTLREADING) t.exStyle |= WS_EX_RTLREADING;
    if (type & MB_RIGHT) t.exStyle |= WS_EX_RIGHT;
    t.title = box.caption;
    t.hasFont = true;
    t.pointSize = 8;
    t.weight = 400;
    t.charset = 1;
    t.face = u"MS Shell Dlg";
    // Each button takes 60 units, with a minimum of 200: two buttons give 200, four give 250.
    SHORT width = static_cast<SHORT>(std::max<size_t>(60 * box.buttons.size() + 10, 200));
    t.cx = width;
    t.cy = 70;
    ps::ui::DialogItemTemplate text;
    text.cls = ps::ui::TemplateName{true, 0x82, {}};
    text.title = ps::ui::TemplateName{true, 0, box.text};
    // The same id finds the label again when its text is read back.
    text.id = 0xFFFF;
    text.style = WS_CHILD | WS_VISIBLE | SS_LEFT;
    text.x = 10;
    text.y = 10;
    text.cx = static_cast<SHORT>(width - 20);
    text.cy = 30;
    t.items.push_back(text);
    // Puts the row of buttons at the right edge: two in a width of 200 start at 80 and 140.
    SHORT x = static_cast<SHORT>(width - 60 * static_cast<SHORT>(box.buttons.size()));
    for (auto& [id, label] : box.buttons) {
        ps::ui::DialogItemTemplate b;
        b.cls = ps::ui::TemplateName{true, 0x80, {}};
        b.title = ps::ui::TemplateName{true, 0, label};
        b.id = static_cast<DWORD>(id);
        // Comparing addresses picks out the first button, even if labels repeat.
        b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (&label == &box.buttons.front().second ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        b.x = x;
        b.y = 50;
        b.cx = 54;
        b.cy = 14;
        x = static_cast<SHORT>(x + 60);
        t.items.push_back(b);
    }
    HWND window = ps::ui::detail::createFromTemplate(nullptr, t, owner, boxProc, 0, 0);
    // Without a window the box keeps its original texts.
    if (!window) return;
    ShowWindow(window, SW_SHOWNORMAL);  // activation runs the hook with HCBT_ACTIVATE
    auto read = [](HWND hwnd) {
        int length = GetWindowTextLengthW(hwnd);
        // One extra character leaves room for the terminator; the resize then cuts it off.
        std::u16string s(static_cast<size_t>(length) + 1, u'\0');
        int got = GetWindowTextW(hwnd, s.data(), length + 1);
        s.resize(static_cast<size_t>(std::max(got, 0)));
        return s;
    };
    // Must follow ShowWindow, since the hook changes the texts during activation.
    box.caption = read(window);
    if (HWND label = GetDlgItem(window, 0xFFFF)) box.text = read(label);
    for (auto& [id, label] : box.buttons)
        if (HWND b = GetDlgItem(window, id)) label = read(b);
    DestroyWindow(window);
}

// The constant exists so that its initializer registers the presenter during static
// initialization.
const bool kPresenterInstalled = [] {
    ps::message_box::setPresenter(present);
    return true;
}();

}  // namespace
