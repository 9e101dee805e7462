// Record building from arbitrary value bytes and sizes: a task record from
// any numbers and texts of any length (exact-size heap texts), and a channel
// list built from any sequence of frequencies, names, presets and favourites,
// more than the table holds included. The fields stay within their widths,
// and the tables and records keep agreeing after every step.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "channel_plan.h"
#include "fuzz_input.h"
#include "task_record.h"

using namespace translator;

namespace {

// The lead bytes of code page 932.
bool LeadByte932(unsigned char value) { return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC); }

// The field holds the text's first whole characters that fit width - 1
// bytes (all of them, or one byte short when a two-byte character would
// straddle the limit) and a NUL; what follows in the field stays zero.
void CheckField(const char* field, std::size_t width, const std::string* text, LeadByteRule isLead) {
  std::size_t n = 0;
  if (text != nullptr) {
    // The whole characters of the text, walked one by one.
    const char* end = text->c_str();
    while (*end != '\0' && static_cast<std::size_t>(NextCharacter(end, isLead) - text->c_str()) <= width - 1)
      end = NextCharacter(end, isLead);
    n = static_cast<std::size_t>(end - text->c_str());
    FUZZ_CHECK(n == std::min(text->size(), width - 1) || n + 2 == width);
    FUZZ_CHECK(std::memcmp(field, text->data(), n) == 0);
  }
  for (std::size_t i = n; i < width; ++i) FUZZ_CHECK(field[i] == '\0');
}

void FuzzTask(FuzzInput& input) {
  TaskValues v{};
  v.mode = input.TakeU32();
  v.channel = input.TakeU32();
  v.lapse = ReadNumber{(input.TakeByte() & 1) != 0, input.TakeU32()};
  v.compress = input.TakeU32();
  v.mtsMode = input.TakeU32();
  v.daily = input.TakeByte() % 3 == 0 ? 0 : input.TakeU32();
  for (auto& d : v.date) d = input.TakeU32();
  for (auto& t : v.time) t = input.TakeU32();
  const RunDate run{static_cast<std::uint16_t>(input.TakeU32()), static_cast<std::uint16_t>(input.TakeU32()),
                    static_cast<std::uint16_t>(input.TakeU32())};
  const std::uint8_t present = input.TakeByte();
  const std::string texts[3] = {input.TakeText(1100), input.TakeText(1100), input.TakeText(1100)};
  const std::vector<char> name = ExactText(texts[0]), comments = ExactText(texts[1]), saveAs = ExactText(texts[2]);
  const TaskTexts t = {(present & 1) ? name.data() : nullptr, (present & 2) ? comments.data() : nullptr,
                       (present & 4) ? saveAs.data() : nullptr};

  // An exact-size heap record, cleared as the migration clears it.
  std::unique_ptr<TaskRecord> record(new TaskRecord);
  std::memset(record.get(), 0, sizeof(TaskRecord));
  // Bit 3 of the presence byte picks a double-byte code page.
  const LeadByteRule isLead = (present & 8) ? LeadByte932 : NoLeadBytes;
  BuildTaskRecord(v, t, run, record.get(), isLead);

  FUZZ_CHECK(record->nMode == v.mode && record->nChannel == v.channel && record->nDaily == v.daily);
  FUZZ_CHECK(record->nLapse == (v.lapse.present ? v.lapse.value : 0));
  FUZZ_CHECK(record->nCompression == (IsFmTask(v.mode) ? v.compress : PackTvCompression(v.compress, v.mtsMode)));
  if (!IsFmTask(v.mode)) {
    const std::uint32_t packed = record->nCompression;
    FUZZ_CHECK((packed & 0xFEFE0000u) == 0);
    FUZZ_CHECK((packed & 0xFFu) == (v.compress & 0xFFu) && ((packed >> 8) & 0xFFu) == (v.mtsMode & 0xFFu));
    FUZZ_CHECK(((packed >> 16) & 1u) == ((v.mtsMode >> 16) & 1u) && ((packed >> 24) & 1u) == ((v.mtsMode >> 17) & 1u));
  }
  const RecordTime& s = record->stStart;
  const RecordTime& e = record->stEnd;
  FUZZ_CHECK(s.wDayOfWeek == 0 && s.wMilliseconds == 0 && e.wDayOfWeek == 0 && e.wMilliseconds == 0);
  if (v.daily != 0) {
    FUZZ_CHECK(s.wYear == run.year && s.wMonth == run.month && s.wDay == run.day);
    FUZZ_CHECK(e.wYear == run.year && e.wMonth == run.month && e.wDay == run.day);
  } else {
    FUZZ_CHECK(s.wYear == (v.date[0] & 0xFFFFu) && s.wMonth == (v.date[1] & 0xFFFFu) && s.wDay == (v.date[2] & 0xFFFFu));
    FUZZ_CHECK(e.wYear == (v.date[3] & 0xFFFFu) && e.wMonth == (v.date[4] & 0xFFFFu) && e.wDay == (v.date[5] & 0xFFFFu));
  }
  FUZZ_CHECK(s.wHour == (v.time[0] & 0xFFFFu) && s.wMinute == (v.time[1] & 0xFFFFu) && s.wSecond == (v.time[2] & 0xFFFFu));
  FUZZ_CHECK(e.wHour == (v.time[3] & 0xFFFFu) && e.wMinute == (v.time[4] & 0xFFFFu) && e.wSecond == (v.time[5] & 0xFFFFu));
  for (std::uint8_t b : record->reserved) FUZZ_CHECK(b == 0);
  CheckField(record->szCompressionName, sizeof record->szCompressionName, (present & 1) ? &texts[0] : nullptr, isLead);
  CheckField(record->szComments, sizeof record->szComments, (present & 2) ? &texts[1] : nullptr, isLead);
  CheckField(record->szSaveAs, sizeof record->szSaveAs, (present & 4) ? &texts[2] : nullptr, isLead);
}

void FuzzChannels(FuzzInput& input) {
  std::unique_ptr<ChannelTables> tables(new ChannelTables);
  std::memset(tables.get(), 0, sizeof(ChannelTables));
  std::map<std::uint32_t, ChannelRecord> records;  // what the Data key would hold
  const std::uint8_t spread = input.TakeByte();
  for (unsigned step = 0; input.remaining() > 0 && step < 3000; ++step) {
    // Mostly new frequencies when spread is odd: runs past the table's end.
    std::uint32_t f = input.TakeU32();
    if (spread & 1) f = step * (spread | 1u) + (f & 1u);
    const ReadNumber preset{(input.TakeByte() & 1) != 0, input.TakeU32() % 14u};
    const ReadNumber favor{(input.TakeByte() & 1) != 0, input.TakeU32()};
    const std::vector<std::uint8_t> rawName = input.TakeBytes(300);
    const std::uint32_t nameSize = static_cast<std::uint32_t>(rawName.size());
    std::vector<char> name(rawName.begin(), rawName.end());  // exact size, no NUL needed

    auto it = records.find(f);
    if (it != records.end()) {
      ChannelRecord merged = it->second;
      const bool claims = MergeChannelRecord(preset, favor, &merged);
      FUZZ_CHECK(merged.nIndex == it->second.nIndex && merged.nFrequency == f);
      FUZZ_CHECK(std::memcmp(merged.szName, it->second.szName, sizeof merged.szName) == 0);
      FUZZ_CHECK(!claims || IsPresetNumber(merged.nPreset));
      it->second = merged;
      if (claims) CommitPresetClaim(merged, tables.get());
    } else if (ChannelTableHasRoom(*tables)) {
      ChannelRecord record;
      std::memset(&record, 0, sizeof record);
      BuildChannelRecord(f, name.empty() ? nullptr : name.data(), nameSize, preset, favor, &record);
      record.nIndex = tables->count;
      FUZZ_CHECK(record.nIndex == tables->count && record.nFrequency == f);
      FUZZ_CHECK(record.nPreset == 0 || IsPresetNumber(record.nPreset));
      const std::size_t copied = std::min<std::size_t>(nameSize, kChannelNameBytes);
      FUZZ_CHECK(copied == 0 || std::memcmp(record.szName, name.data(), copied) == 0);
      for (std::size_t i = copied; i < sizeof record.szName; ++i) FUZZ_CHECK(record.szName[i] == '\0');
      records[f] = record;
      CommitNewChannelRecord(record, tables.get());
      CommitPresetClaim(record, tables.get());
    }

    // The tables and the records agree after every step.
    FUZZ_CHECK(tables->count == records.size() && tables->count <= kChannelTableSize);
    if (step % 64 == 0 || input.remaining() == 0) {
      for (std::uint32_t k = tables->count; k < kChannelTableSize; ++k) FUZZ_CHECK(tables->channel[k] == 0);
      for (const auto& [freq, r] : records) FUZZ_CHECK(r.nIndex < tables->count && tables->channel[r.nIndex] == freq);
    }
    for (std::uint32_t k = 0; k < kPresetCount; ++k) {
      const std::uint32_t pf = tables->preset[k];
      if (pf == 0) continue;  // empty (or frequency 0, indistinguishable)
      auto r = records.find(pf);
      FUZZ_CHECK(r != records.end() && r->second.nPreset == k + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  if (input.TakeByte() & 1)
    FuzzTask(input);
  else
    FuzzChannels(input);
  return 0;
}
