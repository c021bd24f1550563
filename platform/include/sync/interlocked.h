// Interlocked operations: sequentially consistent atomics on plain LONG, LONGLONG and pointer variables.
#pragma once

#include "base/types.h"

// Gives the value after the addition, unlike InterlockedExchangeAdd: on a target of 5 this returns
// 6, while InterlockedExchangeAdd(target, 1) returns 5. The largest LONG wraps to the smallest.
inline LONG InterlockedIncrement(volatile LONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
// Also gives the new value, so of several threads counting down to zero exactly one sees 0.
inline LONG InterlockedDecrement(volatile LONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(volatile LONG* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(volatile LONG* target, LONG value)
{
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// Stores `exchange` when *target equals `comparand`; returns the value found either way.
inline LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand)
{
    // `comparand` is a by-value copy that the built-in overwrites with the found value on a
    // mismatch; on a match it already equals it. With 7 in the target, exchange 9 and comparand 3,
    // the target stays 7 and 7 is returned. The `false` asks for the strong form: a weak one may
    // fail spuriously and would then return the comparand as if it had stored.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
// Gives the bits before the change: OR of 1 into 4 leaves 5 and returns 4.
inline LONG InterlockedOr(volatile LONG* target, LONG value) { return __atomic_fetch_or(target, value, __ATOMIC_SEQ_CST); }
inline LONG InterlockedAnd(volatile LONG* target, LONG value) { return __atomic_fetch_and(target, value, __ATOMIC_SEQ_CST); }

inline LONGLONG InterlockedIncrement64(volatile LONGLONG* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedDecrement64(volatile LONGLONG* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONGLONG InterlockedExchange64(volatile LONGLONG* target, LONGLONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedExchangeAdd64(volatile LONGLONG* target, LONGLONG value)
{
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONGLONG InterlockedCompareExchange64(volatile LONGLONG* target, LONGLONG exchange, LONGLONG comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// The exchange happened exactly when the result equals the comparand passed in.
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand)
{
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

inline void MemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
