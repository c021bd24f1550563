// The thread's pre-translation filter and its stack of modal dialogs.
#include "ui/message_loop.h"

#include <algorithm>

namespace ps::ui {

namespace {

thread_local PreTranslateFunction t_filter;
thread_local std::vector<HWND> t_modal;

}  // namespace

void setPreTranslate(PreTranslateFunction filter) { t_filter = std::move(filter); }

bool preTranslate(MSG& msg) { return t_filter && t_filter(msg); }

ModalScope::ModalScope(HWND dialog) { t_modal.push_back(dialog); }

ModalScope::~ModalScope() { t_modal.pop_back(); }

std::vector<HWND> modalDialogs() { return t_modal; }

}  // namespace ps::ui
