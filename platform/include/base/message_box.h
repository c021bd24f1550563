// Headless message boxes: each box is written to the debug sink and answered from a queue that tests fill.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/types.h"

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_DEFBUTTON1 = 0x0;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_APPLMODAL = 0x0;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;
inline constexpr UINT MB_RIGHT = 0x80000;
inline constexpr UINT MB_RTLREADING = 0x100000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

extern "C" {
int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD language);
// Writes "MessageBox(0x<flags>) <caption>: <text>\n" to the debug sink (flags in upper-case hex
// without leading zeros; a null caption is "Error", as on the platform) and returns the next queued
// answer, or the box's first button when the queue is empty.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
}

namespace ps::message_box {

// Queues the answer of a coming box (IDOK, IDNO, ...); answers are taken in order by any thread.
void queueAnswer(int answer);
void clearAnswers();

// The first button of a box type: the answer when nothing is queued.
int firstButton(UINT type);

// A box as it was shown: caption and text after any hook changed them, the flags, the button texts
// (in order) and the answer. Every box of the process is recorded.
struct Record {
    HWND owner = nullptr;
    std::u16string caption;
    std::u16string text;
    UINT flags = 0;
    std::vector<std::u16string> buttons;
    int answer = 0;
};
std::vector<Record> records();
void clearRecords();

// The buttons of a box type: their ids and texts, in order.
std::vector<std::pair<int, std::u16string>> buttonsOf(UINT type);

// The window system shows a box as a window when the thread has a computer-based-training hook, so
// the hook can relabel it; it installs itself here and updates the caption, text and button texts.
struct Shown {
    std::u16string caption;
    std::u16string text;
    std::vector<std::pair<int, std::u16string>> buttons;
};
using Presenter = void (*)(HWND owner, UINT type, Shown& box);
void setPresenter(Presenter presenter);

}  // namespace ps::message_box
