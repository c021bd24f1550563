// What message loops share beyond the platform's calls: the thread's pre-translation filter (the
// class layer's PreTranslateMessage) and the modal dialogs running on the thread.
#pragma once

#include <functional>
#include <vector>

#include "base/types.h"
#include "ui/messages.h"

namespace ps::ui {

// Called for every message a loop of the thread retrieves (its own Run, modal dialogs, property
// sheets, window drags), never for sent messages; true means handled: the loop neither passes it to
// IsDialogMessageW nor dispatches it.
using PreTranslateFunction = std::function<bool(MSG& msg)>;
void setPreTranslate(PreTranslateFunction filter);  // for the calling thread; empty removes it
bool preTranslate(MSG& msg);

// Marks a modal loop of the calling thread for as long as it lives.
class ModalScope {
public:
    explicit ModalScope(HWND dialog);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};

// The calling thread's modal dialogs, innermost last.
std::vector<HWND> modalDialogs();

}  // namespace ps::ui
