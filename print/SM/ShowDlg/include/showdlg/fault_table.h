// The printer's fault codes and the text the pop-up adds to the fault title.
#pragma once

#include <string_view>

#include "base/types.h"

struct FaultCode {
    WORD id;
    const char16_t* text;
};

// Searched from first to last; the first entry with `id` gives its text, no entry the empty text.
std::u16string_view FaultCodeText(WORD id);
