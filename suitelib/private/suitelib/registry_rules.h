// Texts of the registry helpers that need no platform call: key names
// composed from a key path and a subkey, and the time-stamp texts.
#pragma once

#include <cstddef>
#include <ctime>

#include "suitelib/registry_text.h"

// Size of a composed key name (characters, NUL included).
constexpr std::size_t kKeyNameSize = 260;

// "path\subkey", or path alone when subkey is empty (a null subkey counts as
// empty). Gives false for an empty (or null) path and for a name that would
// not fit size characters with the NUL; out then holds the empty text.
bool ComposeKeyName(char* out, std::size_t size, const char* path, const char* subkey);

// "Time : Www Mmm DD hh:mm:ss YYYY\n": English day and month names, the day
// of the month zero-padded to two digits, 24-hour clock.
TimeText TimeTextOf(const std::tm& local);

// "hh : mm : ss  ( MM.DD.YYYY )" into out (size characters with the NUL);
// false, with nothing written, when it would not fit.
bool FormatDateText(char* out, std::size_t size, const std::tm& local);
