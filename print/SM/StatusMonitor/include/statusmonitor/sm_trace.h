// The query code's debug logger.
#pragma once

// Formats into a 1,024-byte buffer (cut to 1,023 characters) and sends it to the debugger; levels
// above 7 are dropped. The monitor logs at levels 0 and 6.
void SMTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Where a function of the query code ends early, with a place number.
inline void SMReturnTrace(const char* function, int place)
{
    SMTrace(6, "Function return from : %s,  %d, \n ", function, place);
}
