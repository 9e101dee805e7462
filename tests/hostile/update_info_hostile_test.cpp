// The update information files with hostile content: garbage lines, binary
// bytes, absurd numbers, over-long texts and keys, duplicated sections, in
// seeded random files. Loading never writes outside the record's fields nor
// past the entries it owns, texts stay terminated inside their 30 bytes, and
// what is saved reads back the same. SUITE_HOSTILE_SEED=N runs seed N alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "caller.h"
#include "seeded_rng.h"
#include "suite_test.h"
#include "suitelib/update_info.h"
#include "suitelib/update_info_rules.h"
#include "update_fields.h"

namespace {

using suite_test::Rng;

std::string Chars(Rng& rng, std::size_t length, bool binary) {
  std::string s;
  for (std::size_t i = 0; i < length; ++i) {
    char c = binary ? static_cast<char>(1 + rng.Below(255)) : static_cast<char>(0x21 + rng.Below(94));
    if (c == '\n' || c == '\r') c = 'x';
    s.push_back(c);
  }
  return s;
}

std::string Number(Rng& rng) {
  static const char* const kNumbers[] = {"0", "1", "255", "254", "-1", "2147483647", "-2147483648",
                                         "2147483648", "99999999999999999999", "0x1F", "0x", "12abc",
                                         "  7", "-", "+5", "4294967295", "1e9", ""};
  return rng.Chance(70) ? rng.Pick(kNumbers) : std::to_string(static_cast<std::int32_t>(rng.Next()));
}

std::string Text(Rng& rng) {
  static const std::size_t kLengths[] = {0, 1, 28, 29, 30, 31, 99, 100, 101, 1000, 5000};
  const std::size_t length = rng.Chance(70) ? rng.Pick(kLengths) : rng.Below(200);
  return Chars(rng, length, rng.Chance(20));
}

// A file in the shape of the update files, with garbage mixed in.
std::string HostileFile(Rng& rng) {
  static const char* const kNumberKeys[] = {"TimeYear", "TimeMon", "TimeDay", "TimeHour",
                                            "TimeMin", "TimeSec", "VersionMax", "VersionMin"};
  std::string out;
  const auto line = [&out](const std::string& s) { out += s + "\r\n"; };
  if (rng.Chance(20)) line(Chars(rng, rng.Below(3000), true));
  line(rng.Chance(80) ? "[Palvex]" : rng.Chance(50) ? "[palvex]" : "[Palvex");
  for (const char* key : kNumberKeys)
    if (rng.Chance(97)) line(std::string(key) + "=" + (rng.Chance(85) ? std::to_string(rng.Below(3000)) : Number(rng)));
  if (rng.Chance(80)) line("FileName=" + Text(rng));
  if (rng.Chance(80)) line("Version=" + Text(rng));
  const std::uint32_t entries = rng.Chance(20) ? 300 : rng.Below(30);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::string n = std::to_string(rng.Chance(10) ? rng.Below(1000) : i);
    if (rng.Chance(85)) line("UpDateFileName" + n + "=" + Text(rng));
    if (rng.Chance(85)) line("UpDateFilePath" + n + "=" + (rng.Chance(60) ? std::to_string(10 + rng.Below(6)) : Number(rng)));
    if (rng.Chance(85)) line("UpDateFileVers" + n + "=" + (rng.Chance(50) ? "5.13.01.2003-1.00" : Text(rng)));
    if (rng.Chance(5)) line(Chars(rng, rng.Below(400), rng.Chance(50)));  // a line without '='
    if (rng.Chance(3)) line("[Palvex]");                                  // the section again
    if (rng.Chance(3)) line("=" + Text(rng));                             // a value without a key
    if (rng.Chance(2)) line(Chars(rng, 2000, false) + "=" + Text(rng));   // an over-long key
  }
  if (rng.Chance(20)) line("[Other]\r\nUpDateFileName0=elsewhere");
  return out;
}

constexpr unsigned char kSentinel = 0xbd;

// Whether every field of an entry still holds the sentinel bytes (the
// padding after its path code aside).
bool AllSentinel(const UpdateFileEntry& entry) {
  UpdateFileEntry sentinel;
  std::memset(&sentinel, kSentinel, sizeof sentinel);
  return suite_test::UpdateEntryDifference(sentinel, entry).empty();
}

// What holds for every record a load filled: terminated texts, a valid flag
// that agrees with the numbers, in-use flags that agree with the path codes.
void CheckLoaded(suite_test::Caller caller, const UpdateInfo& info, int result, int entries, const char* what) {
  const auto trace = caller.Trace();
  SCOPED_TRACE(what);
  EXPECT_EQ(result, info.valid);
  EXPECT_EQ(info.valid, UpdateInfoValidity(info));
  EXPECT_EQ(info.fileName[UPDATE_TEXT_SIZE - 1], '\0');
  EXPECT_EQ(info.version[UPDATE_TEXT_SIZE - 1], '\0');
  for (int i = 0; i < entries; ++i) {
    const UpdateFileEntry& e = info.files[i];
    EXPECT_EQ(e.name[UPDATE_TEXT_SIZE - 1], '\0') << "entry " << i;
    EXPECT_EQ(e.version[UPDATE_TEXT_SIZE - 1], '\0') << "entry " << i;
    EXPECT_EQ(e.inUse, e.pathCode != UPDATE_NO_PATH ? 1 : 0) << "entry " << i;
  }
  for (int i = entries; i < UPDATE_FILE_CAPACITY; ++i)
    EXPECT_TRUE(AllSentinel(info.files[i])) << "entry " << i << " beyond the load's entries";
}

std::vector<std::uint64_t> Seeds() {
  if (const char* one = std::getenv("SUITE_HOSTILE_SEED")) return {std::strtoull(one, nullptr, 10)};
  std::vector<std::uint64_t> seeds;
  for (std::uint64_t s = 1; s <= 12; ++s) seeds.push_back(s);
  return seeds;
}

class HostileUpdateFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char system[MAX_PATH];
    ASSERT_NE(GetSystemDirectoryA(system, MAX_PATH), 0u);
    suite_ = std::string(system) + "\\Palvex";
    CreateDirectoryA(suite_.c_str(), nullptr);
    installed_ = suite_ + "\\ZKinfo.ini";
    folder_ = suite_test::ScratchFolder("hostile_update_files");
    list_ = folder_ + "\\ZKupinfo.txt";
    GetCurrentDirectoryA(MAX_PATH, previous_);
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryA(previous_);
    suite_test::FlushProfileCache();
    DeleteFileA(installed_.c_str());
    DeleteFileA(list_.c_str());
  }
  std::string suite_, installed_, folder_, list_;
  char previous_[MAX_PATH] = {};
};

TEST_F(HostileUpdateFiles, LoadSaveAndCheckStayInsideTheirRecords) {
  for (std::uint64_t seed : Seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun alone with SUITE_HOSTILE_SEED=" + std::to_string(seed) + ")");
    Rng rng(seed);
    suite_test::FlushProfileCache();
    ASSERT_TRUE(suite_test::WriteWholeFile(list_, HostileFile(rng)));
    ASSERT_TRUE(suite_test::WriteWholeFile(installed_, HostileFile(rng)));

    std::unique_ptr<UpdateInfo> list(new UpdateInfo);
    std::memset(list.get(), kSentinel, sizeof(UpdateInfo));
    CheckLoaded(SUITE_HERE, *list, LoadUpdateList(list.get()), UPDATE_LIST_ENTRIES, "update list");

    std::unique_ptr<UpdateInfo> installed(new UpdateInfo);
    std::memset(installed.get(), kSentinel, sizeof(UpdateInfo));
    CheckLoaded(SUITE_HERE, *installed, LoadInstalledInfo(installed.get()), UPDATE_INSTALLED_ENTRIES,
                "installed information");

    // The check over them marks consistently.
    std::memcpy(&PendingUpdates, list.get(), sizeof PendingUpdates);
    const int any = CheckForUpdates(installed.get(), list->valid);
    if (installed->valid != 0 && list->valid != 0) {
      int marked = 0;
      for (const UpdateFileEntry& e : PendingUpdates.files) {
        EXPECT_TRUE(e.needsUpdate == 0 || e.needsUpdate == 1);
        EXPECT_EQ(e.inUse, e.needsUpdate);
        marked += e.needsUpdate;
      }
      EXPECT_EQ(any, marked > 0 ? 1 : 0);
    }

    int inUse = 0, marked = 0;
    for (int i = 0; i < UPDATE_FILE_CAPACITY; ++i) {
      inUse += list->files[i].inUse == 1;
      marked += PendingUpdates.files[i].needsUpdate == 1;
    }
    std::printf("seed %llu: update list valid %d with %d entries in use, installed valid %d, %d marked\n",
                static_cast<unsigned long long>(seed), static_cast<int>(list->valid), inUse,
                static_cast<int>(installed->valid), marked);
    std::fflush(stdout);

    // What is saved reads back: the numbers, and each saved entry's path code.
    // (Names and versions may lose blanks and quotes to the profile format.)
    ASSERT_TRUE(DeleteFileA(installed_.c_str()));
    EXPECT_EQ(SaveInstalledInfo(list.get()), list->valid);
    std::unique_ptr<UpdateInfo> back(new UpdateInfo);
    std::memset(back.get(), kSentinel, sizeof(UpdateInfo));
    CheckLoaded(SUITE_HERE, *back, LoadInstalledInfo(back.get()), UPDATE_INSTALLED_ENTRIES, "saved information");
    EXPECT_EQ(back->timeYear, list->timeYear);
    EXPECT_EQ(back->timeSec, list->timeSec);
    EXPECT_EQ(back->versionMax, list->versionMax);
    EXPECT_EQ(back->versionMin, list->versionMin);
    EXPECT_EQ(back->valid, list->valid);
    for (int i = 0; i < UPDATE_LIST_ENTRIES; ++i) {
      if (!list->files[i].inUse) continue;
      EXPECT_EQ(back->files[i].pathCode, list->files[i].pathCode) << "entry " << i;
      EXPECT_EQ(back->files[i].inUse, 1) << "entry " << i;
    }
  }
}

}  // namespace
