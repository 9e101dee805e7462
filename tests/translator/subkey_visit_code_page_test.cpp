// Subkey names of up to 255 double-byte characters under each double-byte
// code page, where such a name takes up to 510 bytes of ANSI text. Another
// program may write one among the old tasks or channels. The subkey visit
// must list past it, and regmigrate.exe with a stored count of 4,294,967,295
// must still visit only the subkeys that exist, giving what the plain loop
// gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller.h"
#include "code_pages.h"
#include "old_layout.h"
#include "registry_key.h"
#include "subkey_visit.h"
#include "suite_test.h"
#include "suitelib/owners.h"

namespace {

using layout::Dword;
using layout::ReadWritten;
using layout::Text;
using layout::Written;

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class CodePageSubkeys : public layout::FreshLayout<suite_test::CodePageTest> {
 protected:
  void SetUp() override {
    FreshLayout::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // The code page's two-byte character (one whose second byte is a
    // backslash where there is one) as one UTF-16 unit.
    const std::string c = suite_test::DoubleByteName(*page_, "");
    ASSERT_EQ(1, MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, c.data(), 2, &wide_, 1));
  }

  // Names no count loop forms, of 128 to 255 two-byte characters, some of
  // them starting with the loop's prefix.
  std::vector<std::wstring> LongNames(const char* prefix) const {
    const std::wstring p = Widen(prefix);
    return {std::wstring(128, wide_), p + std::wstring(130 - p.size(), wide_), std::wstring(200, wide_),
            p + std::wstring(255 - p.size(), wide_), std::wstring(255, wide_)};
  }

  // Adds the long names to parent and checks that the longest one does not
  // fit the 256 bytes of a name of 255 single-byte characters: the listing
  // must give it more room, or pass it over.
  void AddLongNames(suite_test::Caller caller, const std::string& parent, const char* prefix) {
    const auto trace = caller.Trace();
    suite::RegKey key;
    for (const std::wstring& name : LongNames(prefix))
      ASSERT_TRUE(suite_test::CreateWideSubkey(parent, name, &key)) << name.size();
    ASSERT_EQ(ERROR_SUCCESS, suite::KeepIfSucceeded(key, RegOpenKeyExA(HKEY_LOCAL_MACHINE, parent.c_str(), 0,
                                                                       KEY_READ, key.put())));
    DWORD longest = 0, tooLong = 0;
    for (DWORD i = 0;; ++i) {
      char name[CSubkeyVisit::kNameRoom];
      DWORD length = sizeof name;
      const LONG status = RegEnumKeyExA(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      ASSERT_EQ(ERROR_SUCCESS, status);
      longest = length > longest ? length : longest;
      char small[256];
      DWORD smallLength = sizeof small;
      if (RegEnumKeyExA(key.get(), i, small, &smallLength, nullptr, nullptr, nullptr, nullptr) == ERROR_MORE_DATA)
        ++tooLong;
    }
    EXPECT_EQ(510u, longest) << "255 two-byte characters";
    EXPECT_GE(tooLong, 3u) << "names that a 256-byte buffer cannot take";
  }

  wchar_t wide_ = 0;
};

TEST_F(CodePageSubkeys, TheVisitListsPastNamesOfUpTo255Characters) {
  for (const char* name : {"task0", "task2"}) ASSERT_TRUE(layout::WriteKey(std::string(layout::kTasks) + "\\" + name));
  AddLongNames(SUITE_HERE, layout::kTasks, "task");
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    DWORD count;
    size_t window;
    const char* visited;
  } rows[] = {
      {5, CSubkeyVisit::kWindow, "0 2 "},
      {5, 1, "0 2 "},
      {0xFFFFFFFF, CSubkeyVisit::kWindow, "0 2 "},
      {0xFFFFFFFF, 2, "0 2 "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("count " + std::to_string(row.count) + ", window " + std::to_string(row.window));
    CRegistryKey key;
    ASSERT_EQ(1, key.Open(layout::kTasks));
    CSubkeyVisit visit(row.window);
    visit.Collect(&key, "task", row.count);
    std::string order;
    DWORD index = 0;
    // Bounded: the plain loop over this count would never end.
    for (int steps = 0; steps < 100 && visit.Next(&index); ++steps) order += std::to_string(index) + " ";
    EXPECT_EQ(row.visited, order);
  }
}

// The old layout with tasks 0 and 2 and channels 0, 3 and 5 (two distinct
// frequencies), under the given counts.
void WriteOldLayout(suite_test::Caller caller, DWORD taskNum, DWORD totalChannel) {
  const auto trace = caller.Trace();
  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", taskNum)}));
  ASSERT_TRUE(layout::WriteKey(layout::TaskKey(0), {Dword("ChNum", 3), Dword("Mode", 0x100), Dword("Daily", 0),
                                                    Dword("Year", 2026), Text("Comments", "first")}));
  ASSERT_TRUE(layout::WriteKey(layout::TaskKey(2), {Dword("ChNum", 5), Dword("Mode", 2), Dword("Daily", 0),
                                                    Dword("Hour", 7), Text("SaveAs", "second")}));
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Dword("Total Channel", totalChannel)}));
  ASSERT_TRUE(layout::WriteKey(layout::ChannelKey(0), {Dword("Frequence", 8800), Text("Name", "One")}));
  ASSERT_TRUE(layout::WriteKey(layout::ChannelKey(3), {Dword("Frequence", 9300), Dword("Preset", 2)}));
  ASSERT_TRUE(layout::WriteKey(layout::ChannelKey(5), {Dword("Frequence", 8800), Dword("Favor", 1)}));
}

TEST_F(CodePageSubkeys, RegmigrateWithAHugeCountVisitsOnlyTheSubkeysThatExist) {
  // The plain loop's result, from counts it can run through.
  WriteOldLayout(SUITE_HERE, 3, 6);
  ASSERT_EQ(0u, layout::RunTranslator());
  const Written plain = ReadWritten();
  ASSERT_EQ(Dword("", 2).data, plain.warden.at("NumOfTask").second);
  ASSERT_EQ(2u, plain.data.size());
  ASSERT_EQ(Dword("", 2).data, plain.channel.at("Total Channel").second);

  // The same subkeys with long names among them, under counts whose plain
  // loop would take days.
  layout::DeleteTree(layout::kVideo);
  WriteOldLayout(SUITE_HERE, 0xFFFFFFFF, 0xFFFFFFFF);
  AddLongNames(SUITE_HERE, layout::kTasks, "task");
  AddLongNames(SUITE_HERE, layout::kChannel, "Channel");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(0u, layout::RunTranslator()) << "regmigrate did not end within 120 s";
  const Written got = ReadWritten();
  EXPECT_EQ("", layout::ChangedNames(plain.tasks, got.tasks)) << "task records";
  EXPECT_EQ(plain.warden.at("NumOfTask"), got.warden.at("NumOfTask")) << "task count";
  EXPECT_EQ("", layout::ChangedNames(plain.channel, got.channel)) << "channel tables";
  EXPECT_EQ("", layout::ChangedNames(plain.data, got.data)) << "channel records";
}

}  // namespace
