// The update information record's platform-free side: validity, text
// fields, the any-field version test and the update check over the pending
// update list.
#include <cstring>

#include "suitelib/text_readers.h"
#include "suitelib/update_info_rules.h"

UpdateInfo PendingUpdates = {};

namespace {

// Characters of a version text at the positions the test reads; positions
// past the text's end hold NUL.
constexpr int kVersionPositions = 17;

void ReadVersionPositions(const char* text, signed char (&out)[kVersionPositions]) {
  int i = 0;
  if (text != nullptr) {
    for (; i < kVersionPositions && text[i] != '\0'; ++i) out[i] = static_cast<signed char>(text[i]);
  }
  for (; i < kVersionPositions; ++i) out[i] = 0;
}

// The six field values; computed signed, compared unsigned, so a field
// holding NULs or other characters below '0' counts as very large.
void VersionFields(const char* text, std::uint32_t (&fields)[6]) {
  signed char c[kVersionPositions];
  ReadVersionPositions(text, c);
  const auto digit = [&c](int position) { return static_cast<std::int32_t>(c[position]) - 48; };
  fields[0] = static_cast<std::uint32_t>(static_cast<std::int32_t>(c[0]));
  fields[1] = static_cast<std::uint32_t>(10 * digit(2) + digit(3));
  fields[2] = static_cast<std::uint32_t>(10 * digit(5) + digit(6));
  fields[3] = static_cast<std::uint32_t>(1000 * digit(8) + 100 * digit(9) + 10 * digit(10) + digit(11));
  fields[4] = static_cast<std::uint32_t>(static_cast<std::int32_t>(c[13]));
  fields[5] = static_cast<std::uint32_t>(10 * digit(15) + digit(16));
}

}  // namespace

UpdateFieldText::UpdateFieldText(const char (&field)[UPDATE_TEXT_SIZE]) {
  std::memcpy(text, field, UPDATE_TEXT_SIZE);
  text[UPDATE_TEXT_SIZE] = '\0';
}

bool UpdateInfoValidity(const UpdateInfo& info) {
  const std::int32_t numbers[] = {info.timeYear, info.timeMon,    info.timeDay,   info.timeHour,
                                  info.timeMin,  info.timeSec, info.versionMax, info.versionMin};
  for (std::int32_t number : numbers) {
    if (number == UPDATE_NUMBER_MISSING) return false;
  }
  return true;
}

void StoreUpdateText(char (&field)[UPDATE_TEXT_SIZE], const char* text, LeadByteRule isLead) {
  std::memset(field, 0, sizeof field);
  if (text == nullptr) return;
  std::memcpy(field, text, WholeCharacterLength(text, UPDATE_TEXT_SIZE - 1, isLead));
}

int AnyVersionFieldLower(const char* a, const char* b) {
  std::uint32_t fieldsA[6], fieldsB[6];
  VersionFields(a, fieldsA);
  VersionFields(b, fieldsB);
  for (int i = 0; i < 6; ++i) {
    if (fieldsA[i] < fieldsB[i]) return 1;
  }
  return 0;
}

int CheckForUpdates(const UpdateInfo* installed, int updateValid) {
  if (installed == nullptr || installed->valid == 0) return updateValid != 0 ? 1 : 0;
  if (updateValid == 0) return 0;

  int any = 0;
  for (UpdateFileEntry& pending : PendingUpdates.files) {
    pending.needsUpdate = 0;
    if (pending.inUse == 0) continue;
    const UpdateFieldText pendingName(pending.name);
    const UpdateFileEntry* match = nullptr;
    for (const UpdateFileEntry& candidate : installed->files) {
      const UpdateFieldText candidateName(candidate.name);
      if (ContainsNoCase(pendingName.text, candidateName.text)) {
        match = &candidate;
        break;
      }
    }
    if (match == nullptr || match->inUse == 0) {
      pending.needsUpdate = 1;
    } else {
      const UpdateFieldText installedVersion(match->version);
      const UpdateFieldText pendingVersion(pending.version);
      if (AnyVersionFieldLower(installedVersion.text, pendingVersion.text)) pending.needsUpdate = 1;
    }
  }
  for (UpdateFileEntry& pending : PendingUpdates.files) {
    pending.inUse = pending.needsUpdate;
    if (pending.needsUpdate) any = 1;
  }
  return any;
}
