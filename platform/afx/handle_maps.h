// The maps from handles to the class layer's objects: permanent window objects for the whole
// process, temporary wrappers per thread until its loop next goes idle.
#pragma once

#include "base/types.h"

class CWnd;
class CDC;
class CMenu;

namespace afx::handles {

CWnd* permanent(HWND hwnd);
void add(HWND hwnd, CWnd* wnd);
void remove(HWND hwnd, CWnd* wnd);

CWnd* temporary(HWND hwnd);
CDC* temporary(HDC dc);
CMenu* temporary(HMENU menu);
// Drops the calling thread's temporary wrappers.
void clearTemporaries();

// Makes the calling thread's message loops (its own Run, modal dialogs, property sheets) call
// PreTranslateMessage of its window objects.
void installPreTranslate();

}  // namespace afx::handles
