// Update records compared field by field. An entry has padding after its
// one-byte path code that no code writes on purpose, so comparing whole
// records would compare those bytes too.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "suitelib/update_record.h"

namespace suite_test {

// The first field in which got differs from want, by name ("" when none).
inline std::string UpdateEntryDifference(const UpdateFileEntry& want, const UpdateFileEntry& got) {
  if (want.pathCode != got.pathCode) return "pathCode";
  if (want.inUse != got.inUse) return "inUse";
  if (want.needsUpdate != got.needsUpdate) return "needsUpdate";
  if (std::memcmp(want.name, got.name, sizeof want.name) != 0) return "name";
  if (std::memcmp(want.version, got.version, sizeof want.version) != 0) return "version";
  return "";
}

inline std::string UpdateInfoDifference(const UpdateInfo& want, const UpdateInfo& got) {
  static const struct {
    std::int32_t UpdateInfo::*field;
    const char* name;
  } kNumbers[] = {
      {&UpdateInfo::valid, "valid"},       {&UpdateInfo::timeYear, "timeYear"},
      {&UpdateInfo::timeMon, "timeMon"},   {&UpdateInfo::timeDay, "timeDay"},
      {&UpdateInfo::timeHour, "timeHour"}, {&UpdateInfo::timeMin, "timeMin"},
      {&UpdateInfo::timeSec, "timeSec"},   {&UpdateInfo::versionMax, "versionMax"},
      {&UpdateInfo::versionMin, "versionMin"},
  };
  for (const auto& number : kNumbers) {
    if (want.*number.field != got.*number.field) return number.name;
  }
  if (std::memcmp(want.version, got.version, sizeof want.version) != 0) return "version";
  if (std::memcmp(want.fileName, got.fileName, sizeof want.fileName) != 0) return "fileName";
  for (int i = 0; i < UPDATE_FILE_CAPACITY; ++i) {
    const std::string field = UpdateEntryDifference(want.files[i], got.files[i]);
    if (!field.empty()) return "files[" + std::to_string(i) + "]." + field;
  }
  return "";
}

}  // namespace suite_test
