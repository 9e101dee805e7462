// The any-field version test over arbitrary texts (exact-size blocks, so a
// read past a text's end is caught) against the field rule; the update
// check over records filled with arbitrary bytes (text fields without NUL
// included): it marks entries consistently and reads nothing outside them;
// and the record's validity over any eight numbers and its text fields
// stored from any text, in a single-byte and a double-byte code page.
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "suitelib/update_info_rules.h"

namespace {

// The six fields of a version text at their fixed positions, computed signed
// and compared unsigned; positions past the end count as NUL.
void Fields(const std::string& t, std::uint32_t (&f)[6]) {
  const auto c = [&t](std::size_t i) { return i < t.size() ? static_cast<std::int32_t>(static_cast<signed char>(t[i])) : 0; };
  const auto d = [&c](std::size_t i) { return c(i) - 48; };
  f[0] = static_cast<std::uint32_t>(c(0));
  f[1] = static_cast<std::uint32_t>(10 * d(2) + d(3));
  f[2] = static_cast<std::uint32_t>(10 * d(5) + d(6));
  f[3] = static_cast<std::uint32_t>(1000 * d(8) + 100 * d(9) + 10 * d(10) + d(11));
  f[4] = static_cast<std::uint32_t>(c(13));
  f[5] = static_cast<std::uint32_t>(10 * d(15) + d(16));
}

// The lead bytes of code page 932.
bool LeadByte932(unsigned char value) { return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC); }

// How many bytes of a text a 30-byte field keeps: its characters (a lead
// byte and the byte after it; a lead byte at the end alone) while they fit
// 29 bytes.
std::size_t KeptBytes(const std::string& text, bool doubleByte) {
  std::size_t kept = 0;
  while (kept < text.size()) {
    const bool pair = doubleByte && LeadByte932(static_cast<unsigned char>(text[kept])) && kept + 1 < text.size();
    const std::size_t next = kept + (pair ? 2 : 1);
    if (next > UPDATE_TEXT_SIZE - 1) break;
    kept = next;
  }
  return kept;
}

// The validity over numbers that are often 255, and a text stored in an
// exact-size field whose old bytes are marked.
void FuzzRecordFields(FuzzInput& input) {
  std::unique_ptr<UpdateInfo> info(new UpdateInfo());
  std::int32_t* numbers[] = {&info->timeYear, &info->timeMon,    &info->timeDay,   &info->timeHour,
                             &info->timeMin,  &info->timeSec, &info->versionMax, &info->versionMin};
  const std::uint8_t missing = input.TakeByte();
  bool anyMissing = false;
  for (int i = 0; i < 8; ++i) {
    const std::uint32_t value = (missing >> i) & 1 ? 255u : input.TakeU32();
    *numbers[i] = static_cast<std::int32_t>(value);
    anyMissing = anyMissing || value == 255u;
  }
  FUZZ_CHECK(UpdateInfoValidity(*info) == !anyMissing);

  const std::uint8_t how = input.TakeByte();
  const std::string text = input.TakeText(64);
  const std::vector<char> exact = ExactText(text);
  std::unique_ptr<char[]> field(new char[UPDATE_TEXT_SIZE]);
  std::memset(field.get(), 0xbd, UPDATE_TEXT_SIZE);
  const bool doubleByte = (how & 1) != 0, none = (how & 2) != 0;
  StoreUpdateText(*reinterpret_cast<char(*)[UPDATE_TEXT_SIZE]>(field.get()), none ? nullptr : exact.data(),
                  doubleByte ? LeadByte932 : NoLeadBytes);
  const std::size_t kept = none ? 0 : KeptBytes(text, doubleByte);
  FUZZ_CHECK(std::memcmp(field.get(), text.data(), kept) == 0);
  for (std::size_t i = kept; i < UPDATE_TEXT_SIZE; ++i) FUZZ_CHECK(field[i] == '\0');
}

void FillFrom(FuzzInput& input, void* target, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(target);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = input.TakeByte();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t mode = input.TakeByte();

  if (mode & 0x10) {
    FuzzRecordFields(input);
    return 0;
  }
  if (mode & 1) {
    const std::string aText = input.TakeText(40), bText = input.TakeText(40);
    const std::vector<char> a = ExactText(aText), b = ExactText(bText);
    std::uint32_t fa[6], fb[6];
    Fields(aText, fa);
    Fields(bText, fb);
    bool lower = false;
    for (int i = 0; i < 6; ++i) lower = lower || fa[i] < fb[i];
    FUZZ_CHECK(AnyVersionFieldLower(a.data(), b.data()) == (lower ? 1 : 0));
    FUZZ_CHECK(AnyVersionFieldLower(a.data(), a.data()) == 0);
    return 0;
  }

  // Records of arbitrary bytes: the few entries the input reaches, the rest
  // cleared, with names drawn from a small alphabet so that they match.
  std::unique_ptr<UpdateInfo> installed(new UpdateInfo());
  installed->valid = mode & 2 ? 1 : 0;
  const int updateValid = mode & 4 ? 1 : 0;
  std::memset(&PendingUpdates, 0, sizeof PendingUpdates);
  const unsigned installedCount = input.TakeByte() % 12, pendingCount = input.TakeByte() % 12;
  for (unsigned i = 0; i < installedCount; ++i) FillFrom(input, &installed->files[input.TakeByte() % UPDATE_FILE_CAPACITY], sizeof(UpdateFileEntry));
  for (unsigned i = 0; i < pendingCount; ++i) FillFrom(input, &PendingUpdates.files[input.TakeByte() % UPDATE_FILE_CAPACITY], sizeof(UpdateFileEntry));
  if (mode & 8) {
    // Real-looking names and versions so that matches happen.
    for (auto* info : {installed.get(), &PendingUpdates})
      for (UpdateFileEntry& e : info->files) {
        for (char& ch : e.name) ch = static_cast<char>("abAB\0"[static_cast<unsigned char>(ch) % 5]);
        for (char& ch : e.version) ch = static_cast<char>("0159.-\0"[static_cast<unsigned char>(ch) % 7]);
      }
  }
  std::unique_ptr<UpdateInfo> before(new UpdateInfo(PendingUpdates));

  const int result = CheckForUpdates(installed.get(), updateValid);
  if (installed->valid == 0) {
    FUZZ_CHECK(result == updateValid);
    FUZZ_CHECK(std::memcmp(before.get(), &PendingUpdates, sizeof PendingUpdates) == 0);
  } else if (updateValid == 0) {
    FUZZ_CHECK(result == 0);
  } else {
    bool any = false;
    for (int i = 0; i < UPDATE_FILE_CAPACITY; ++i) {
      const UpdateFileEntry& e = PendingUpdates.files[i];
      FUZZ_CHECK(e.needsUpdate == 0 || e.needsUpdate == 1);
      FUZZ_CHECK(e.inUse == e.needsUpdate);
      FUZZ_CHECK(before->files[i].inUse != 0 || e.needsUpdate == 0);  // only entries in use are marked
      FUZZ_CHECK(std::memcmp(e.name, before->files[i].name, sizeof e.name) == 0);
      any = any || e.needsUpdate;
    }
    FUZZ_CHECK(result == (any ? 1 : 0));
  }
  return 0;
}
