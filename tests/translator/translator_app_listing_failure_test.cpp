// Both migrations run in process while the subkeys of the old task and
// channel keys cannot be counted or listed: the result must be what the
// plain loop over every index below the stored count gives, which is what
// the same run gives with a working listing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "caller.h"
#include "iat_hook.h"
#include "old_layout.h"
#include "registry_refusal.h"
#include "translator_app.h"

namespace {

using layout::Dword;
using layout::ReadWritten;
using layout::Text;
using layout::Written;

using layout::TaskKey;
using layout::ChannelKey;

// Tasks 0 and 2 and channels 0, 2 and 3 exist; gaps and decoys around them.
void WriteOldLayout() {
  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", 4)}));
  ASSERT_TRUE(layout::WriteKey(TaskKey(0), {Dword("ChNum", 3), Dword("Mode", 1), Dword("Daily", 0),
                                            Dword("Year", 2026), Text("Comments", "first")}));
  ASSERT_TRUE(layout::WriteKey(TaskKey(2), {Dword("ChNum", 5), Dword("Mode", 0x100), Dword("Daily", 0),
                                            Dword("Hour", 7)}));
  ASSERT_TRUE(layout::WriteKey(std::string(layout::kTasks) + "\\other", {Dword("ChNum", 9)}));
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Dword("Total Channel", 4)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(0), {Dword("Frequence", 8800), Text("Name", "One"), Dword("Preset", 2)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(2), {Dword("Frequence", 9300), Dword("Favor", 1)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(3), {Dword("Frequence", 8800), Dword("Favor", 6)}));
  ASSERT_TRUE(layout::WriteKey(ChannelKey(7), {Dword("Frequence", 9999)}));  // beyond the count
}

// The keys the migrations open, counted through the import table.
int g_opens = 0;
decltype(&RegOpenKeyExA) g_realOpen = nullptr;
// Another program's change, made when the key of that path is opened for
// the given time (counting from 1).
const char* g_changeAtOpenOf = nullptr;
int g_changeAtOpening = 0;
void (*g_changeAtOpen)(HKEY key) = nullptr;
LONG WINAPI CountingOpenKeyExA(HKEY key, LPCSTR path, DWORD options, REGSAM access, PHKEY result) {
  ++g_opens;
  if (g_changeAtOpenOf != nullptr && path != nullptr && lstrcmpiA(path, g_changeAtOpenOf) == 0 &&
      --g_changeAtOpening == 0)
    g_changeAtOpen(key);
  return g_realOpen(key, path, options, access, result);
}

// Another program removes the decoy task subkey while the key is listed.
void RemoveOther(HKEY key) { EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(key, "other")); }

// Another program removes the recorder's key, or the channel list, with
// everything below it while its subkeys are listed.
void RemoveRecorderKey(HKEY) { layout::DeleteTree(layout::kWarden); }
void RemoveChannelList(HKEY) { layout::DeleteTree(layout::kChannel); }

class SubkeyListingFailure : public layout::FreshLayout<> {
 protected:
  // Prepares the old layout and runs both migrations while the subkey count
  // and listing fail from the given calls on (0: never), and the listing's
  // call listingFailsAt alone answers onceStatus; before the listing's call
  // changeBefore, change(key) changes the key being listed; opens: the keys
  // opened.
  Written Migrate(suite_test::Caller caller, int countFailsFrom, int listingFailsFrom, int listingFailsAt = 0,
                  LONG onceStatus = ERROR_NO_MORE_ITEMS, int* opens = nullptr, int changeBefore = 0,
                  void (*change)(HKEY key) = nullptr) {
    const auto trace = caller.Trace();
    layout::DeleteTree(layout::kVideo);
    WriteOldLayout();
    std::set<std::string> keys = layout::KeysBelow(layout::kSuite);
    keys.insert(layout::kData);
    {
      refusal::FailingListing failing(countFailsFrom, listingFailsFrom, listingFailsAt, onceStatus);
      EXPECT_TRUE(failing.installed());
      failing.ChangeKeyBefore(changeBefore, change);
      iat::Replacement counting("ADVAPI32.dll", "RegOpenKeyExA", reinterpret_cast<void*>(&CountingOpenKeyExA));
      EXPECT_TRUE(counting.installed());
      g_realOpen = reinterpret_cast<decltype(&RegOpenKeyExA)>(counting.original());
      g_opens = 0;
      CTranslatorApp app;
      app.MigrateRecordingTasks();
      app.MigrateFmChannels();
      if (opens != nullptr) *opens = g_opens;
    }
    // Even the plain loop, which opens every index below the stored
    // counts, makes no key but "Data".
    if (change == nullptr && g_changeAtOpen == nullptr) {
      EXPECT_EQ(keys, layout::KeysBelow(layout::kSuite)) << "the keys after the run";
    }
    return ReadWritten();
  }
};

TEST_F(SubkeyListingFailure, GivesWhatThePlainLoopGives) {
  const Written plain = Migrate(SUITE_HERE, 0, 0);
  // What the plain loop gives: tasks 0 and 2, and two distinct frequencies.
  ASSERT_EQ(Dword("", 2).data, plain.warden.at("NumOfTask").second);
  ASSERT_EQ(1u, plain.tasks.count("1"));
  ASSERT_EQ(Dword("", 2).data, plain.channel.at("Total Channel").second);
  ASSERT_EQ(2u, plain.data.size());

  struct Row {
    const char* what;
    int countFailsFrom;
    int listingFailsFrom;
  };
  const Row rows[] = {
      {"count fails", 1, 0},
      {"listing fails at once", 0, 1},
      // The task key lists three subkeys and the list's end: the channel
      // listing fails midway.
      {"listing fails at the channel key's second name", 0, 6},
      {"listing fails at the task key's last name", 0, 3},
  };
  for (const Row& row : rows) {
    const Written got = Migrate(SUITE_HERE, row.countFailsFrom, row.listingFailsFrom);
    EXPECT_EQ("", layout::ChangedNames(plain.tasks, got.tasks)) << row.what << ": task records";
    EXPECT_EQ("", layout::ChangedNames(plain.warden, got.warden)) << row.what << ": task count";
    EXPECT_EQ("", layout::ChangedNames(plain.channel, got.channel)) << row.what << ": channel tables";
    EXPECT_EQ("", layout::ChangedNames(plain.data, got.data)) << row.what << ": channel records";
  }
}

// A key that changes while it is listed ends the listing early or skips a
// name; so does a listing that is made to end early once. It is counted and
// listed again: the result is the undisturbed run's, and so are the keys
// opened, where the plain loop would open every index below the stored
// count.
TEST_F(SubkeyListingFailure, AListingThatEndsEarlyOnceIsListedAgainWithoutThePlainLoop) {
  int plainOpens = 0, fallbackOpens = 0;
  const Written plain = Migrate(SUITE_HERE, 0, 0, 0, ERROR_NO_MORE_ITEMS, &plainOpens);
  Migrate(SUITE_HERE, 0, 1, 0, ERROR_NO_MORE_ITEMS, &fallbackOpens);
  // What the opens show: the plain loop tries tasks 1 and 3 and channel 1.
  ASSERT_EQ(plainOpens + 3, fallbackOpens);

  struct Row {
    const char* what;
    int listingFailsAt;
    LONG status;
    int changeBefore;
    void (*change)(HKEY key);
  };
  // Undisturbed, the task key's listing is calls 1 to 4 ("other", "task0",
  // "task2", the end), the channel key's calls 5 to 9.
  const Row rows[] = {
      {"the task listing ends at once", 1, ERROR_NO_MORE_ITEMS, 0, nullptr},
      {"the task listing ends at its last name", 3, ERROR_NO_MORE_ITEMS, 0, nullptr},
      {"the channel listing ends at its third name", 7, ERROR_NO_MORE_ITEMS, 0, nullptr},
      {"the task listing's first name does not fit", 1, ERROR_MORE_DATA, 0, nullptr},
      // "task0" moves to where "other" was listed: the listing meets
      // "task2" and the end.
      {"\"other\" removed at the task listing's second name", 0, ERROR_SUCCESS, 2, RemoveOther},
  };
  for (const Row& row : rows) {
    int opens = 0;
    const Written got =
        Migrate(SUITE_HERE, 0, 0, row.listingFailsAt, row.status, &opens, row.changeBefore, row.change);
    EXPECT_EQ(plainOpens, opens) << row.what << ": keys opened";
    EXPECT_EQ("", layout::ChangedNames(plain.tasks, got.tasks)) << row.what << ": task records";
    EXPECT_EQ("", layout::ChangedNames(plain.warden, got.warden)) << row.what << ": task count";
    EXPECT_EQ("", layout::ChangedNames(plain.channel, got.channel)) << row.what << ": channel tables";
    EXPECT_EQ("", layout::ChangedNames(plain.data, got.data)) << row.what << ": channel records";
  }
}

// A key that another program removes under the run stays removed: the
// migration that lost it writes nothing more and makes no key again (no
// "NumOfTask" in a new recorder key, no list made again for "Data"), and
// the other migration gives what it gives undisturbed.
TEST_F(SubkeyListingFailure, AKeyRemovedUnderTheRunStaysRemoved) {
  const Written plain = Migrate(SUITE_HERE, 0, 0);
  const std::string channel2 = layout::ChannelKey(2);
  struct Row {
    const char* what;
    int changeBefore;  // the task key's listing is calls 1 to 4, the channel key's 5 to 9
    const char* changeAtOpenOf;  // or when this key is opened for the time atOpening
    int atOpening;
    void (*change)(HKEY key);
    const char* removed;
  };
  const Row rows[] = {
      {"the recorder's key while it is listed", 1, nullptr, 0, RemoveRecorderKey, layout::kWarden},
      // The task list is opened to be listed, then to take task 0's record.
      {"the recorder's key as task 0's record is written", 0, layout::kTasks, 2, RemoveRecorderKey, layout::kWarden},
      {"the channel list while it is listed", 5, nullptr, 0, RemoveChannelList, layout::kChannel},
      {"the channel list while channel 2 is read", 0, channel2.c_str(), 1, RemoveChannelList, layout::kChannel},
  };
  for (const Row& row : rows) {
    g_changeAtOpenOf = row.changeAtOpenOf;
    g_changeAtOpening = row.atOpening;
    g_changeAtOpen = row.changeAtOpenOf != nullptr ? row.change : nullptr;
    const Written got = Migrate(SUITE_HERE, 0, 0, 0, ERROR_NO_MORE_ITEMS, nullptr, row.changeBefore,
                                row.changeAtOpenOf != nullptr ? nullptr : row.change);
    g_changeAtOpenOf = nullptr;
    g_changeAtOpen = nullptr;
    EXPECT_FALSE(layout::KeyExists(row.removed)) << row.what << ": made again";
    if (row.removed == layout::kChannel) {
      EXPECT_EQ("", layout::ChangedNames(plain.tasks, got.tasks)) << row.what << ": task records";
      EXPECT_EQ("", layout::ChangedNames(plain.warden, got.warden)) << row.what << ": task count";
    } else {
      EXPECT_EQ("", layout::ChangedNames(plain.channel, got.channel)) << row.what << ": channel tables";
      EXPECT_EQ("", layout::ChangedNames(plain.data, got.data)) << row.what << ": channel records";
    }
  }
}

}  // namespace
