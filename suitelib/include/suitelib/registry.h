// Registry value helpers and the suite's time stamps.
//
// The two-part helpers name their key as key path + "\" + subkey (the path
// alone when the subkey is empty) below the caller's root. An empty key path
// or a key name longer than 259 characters gives 0 before any registry
// call. Every helper opens and closes its own key and gives 1 for success,
// 0 for failure; on failure the caller's output is left as it was.
#pragma once

#include <windows.h>

#include "suitelib/registry_text.h"

// A REG_SZ value's text, when not empty and shorter than size characters.
int ReadRegistryText(HKEY root, const char* keyPath, const char* subkey, const char* valueName, char* text,
                     int size);
// As ReadRegistryText, for a value of any type (its data up to the first NUL).
int ReadRegistryAnyText(HKEY root, const char* keyPath, const char* subkey, const char* valueName, char* text,
                        int size);
// A REG_DWORD value.
int ReadRegistryDword(HKEY root, const char* keyPath, const char* subkey, const char* valueName, DWORD* number);
// Writes a REG_SZ value of the text's length without its NUL; creates the
// key (and missing parents) when it cannot be opened.
int WriteRegistryText(HKEY root, const char* keyPath, const char* subkey, const char* valueName, const char* text);
// Writes a REG_DWORD value; creates the key as WriteRegistryText does.
int WriteRegistryDword(HKEY root, const char* keyPath, const char* subkey, const char* valueName, DWORD number);
// Deletes a value; a missing key is not created.
int DeleteRegistryValue(HKEY root, const char* keyPath, const char* subkey, const char* valueName);
// A value's raw data (key opened for KEY_QUERY_VALUE), size bytes at most.
int QueryRegistryData(HKEY root, const char* keyName, const char* valueName, void* data, DWORD size);
// A value's raw data (key opened for KEY_READ), size bytes at most.
int ReadRegistryData(HKEY root, const char* keyName, const char* valueName, void* data, DWORD size);

// "Time : " and the calendar text of the current local time, line feed
// included (32 characters).
TimeText FormatTimeText();
// The time text as "Entry_Time" / "Exit_Time" of HKLM
// "Software\Haldrun\Zentaro\Graphic\TRAYDOCK"; the write's result.
int StampEntryTime();
int StampExitTime();
// record != 0: writes the date text of the current local time into text (at
// least 260 characters) and as "LatestDate" of HKLM
// "Software\Haldrun\TemberUpdate\Palvex"; gives the write's result.
// record == 0: reads that value into text; 0 with text unchanged when absent.
int LatestUpdateDate(int record, char* text);
