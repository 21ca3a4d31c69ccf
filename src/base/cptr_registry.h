// cptr_registry.h - the engine records that scripts may hold through FFI::CPtr, by kind.
// A record is tracked from creation until the engine frees it; a CPtr is honoured only while
// its record is tracked under the same kind and serial, so a stale, copied-after-death or
// wrong-kind pointer is refused instead of dereferenced. Simulation thread (and the main
// thread before and after it runs).
#pragma once

#include <cstdint>

enum CPtrKind : int32_t
{
    CPTR_NONE = 0,
    CPTR_AUDIO_SOURCE = 1,
    CPTR_HTTP_REQUEST = 2,
};

// Starts tracking a record (again, under a new serial, if it was); answers its serial (never 0).
// 0 when out of memory, or for a NULL record.
uint64_t cptr_registry_track(CPtrKind kind, const void *record);
// Stops tracking (when the engine frees the record). Unknown records are ignored.
void cptr_registry_untrack(const void *record);
// The serial of a record tracked under this kind, or 0.
uint64_t cptr_registry_serial(CPtrKind kind, const void *record);
// True when the record is tracked with this kind and serial.
bool cptr_registry_is_live(CPtrKind kind, const void *record, uint64_t serial);
