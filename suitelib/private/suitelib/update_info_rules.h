// Field helpers of the update information record (no platform calls).
#pragma once

#include <cstdint>

#include "suitelib/ansi_text.h"
#include "suitelib/update_record.h"

// Whether none of the record's eight numbers is 255 (what the record's
// valid field holds, as 1 or 0).
bool UpdateInfoValidity(const UpdateInfo& info);

// Stores text in a field: cut to its whole characters within 29 bytes (of
// the ANSI code page unless isLead names another), the rest of the field NULs.
void StoreUpdateText(char (&field)[UPDATE_TEXT_SIZE], const char* text, LeadByteRule isLead = AnsiLeadByte);

// A field's text, NUL-terminated even when a caller filled all 30 bytes.
struct UpdateFieldText {
  explicit UpdateFieldText(const char (&field)[UPDATE_TEXT_SIZE]);
  char text[UPDATE_TEXT_SIZE + 1];
};
