// The rules of the kit's restart step that need no platform call: the run's
// id, the clock of whole seconds the step compares, and whether Windows was
// started again after a run began.
#pragma once

#include <stdint.h>

namespace kit {

// Seconds from 1980-01-01 00:00:00 to the given time of the Gregorian
// calendar (years 1980 to 2115; the fields as a SYSTEMTIME holds them).
// 0xFFFFFFFF for a field out of range.
uint32_t SecondsSince1980(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                          unsigned second);

// A run's id: the seconds of its start (UTC, SecondsSince1980) and a second
// number that tells runs of the same second apart (the tick count), as 16
// upper-case hexadecimal digits and a NUL.
constexpr unsigned kRunIdSize = 17;
void FormatRunId(uint32_t startSeconds, uint32_t tell, char (&out)[kRunIdSize]);
// Reads the id from the first 16 characters of text, which must be
// hexadecimal digits followed by the text's end, a blank or a comma; gives
// the start's seconds. False for anything else.
bool ParseRunId(const char* text, uint32_t& startSeconds);

enum class Restarted { kYes, kNo, kUnknown };

// Whether Windows started after the run began, from the run's start and the
// time now (SecondsSince1980, UTC) and how long Windows has run (its tick
// count, in milliseconds): it did when it has run for less time than has
// passed since the start. Unknown when the clock is before the start (it was
// set back) or so far after it that the tick count (which wraps after 49.7
// days) cannot tell.
Restarted RestartedSince(uint32_t startSeconds, uint32_t nowSeconds, uint32_t upMilliseconds);

}  // namespace kit
