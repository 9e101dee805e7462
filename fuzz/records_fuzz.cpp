// The task record built from arbitrary value bytes and sizes: any numbers and
// texts of any length (exact-size heap texts), in a single-byte or a
// double-byte code page. Every field holds what the rules give, and the texts
// stay within their widths, cut at whole characters.
#include <algorithm>
#include <cstring>
#include <memory>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  FuzzTask(input);
  return 0;
}
