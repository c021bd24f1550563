// The UTF-8 check setup applies to the name of the computer's Wi-Fi network before converting it.
#pragma once

#include "base/types.h"

// Checks `length` bytes (no terminating zero needed) against the well-formed UTF-8 sequences, one
// sequence at a time. Well-formed: 0, *message null and *position 0. Otherwise the offset of the first
// ill-formed sequence, *message describing it and *position the place within that sequence (1 to 4) of
// the offending byte; a sequence cut off by the end of the data gives its "ends early" message and
// position 1. An ill-formed sequence at offset 0 also answers 0: callers tell it apart by the message.
// Either out pointer may be null.
int IsValidUtf8(const unsigned char* bytes, int length, const char** message, int* position);
