// The any-field version test over arbitrary texts (exact-size blocks, so a
// read past a text's end is caught) against the field rule, and the update
// check over records filled with arbitrary bytes (text fields without NUL
// included): it marks entries consistently and reads nothing outside them.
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

void FillFrom(FuzzInput& input, void* target, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(target);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = input.TakeByte();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t mode = input.TakeByte();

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
