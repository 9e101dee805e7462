// The migrations, run in process, when a path or value name cannot be
// formatted for want of memory: the task or channel in hand is left out, and
// never the previous one reopened or its record overwritten.
#include <gtest/gtest.h>

#include <string>

#include "caller.h"
#include "channel_plan.h"
#include "iat_hook.h"
#include "old_layout.h"
#include "translator_app.h"

namespace {

using layout::Dword;

// The process heap as the framework sees it: the n-th request of one size
// (counted from the hook's installation) fails.
SIZE_T g_failSize = 0;
int g_failOccurrence = 0;
int g_seen = 0;
void* g_realHeapAlloc = nullptr;
LPVOID WINAPI FailingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (bytes == g_failSize && ++g_seen == g_failOccurrence) return nullptr;
  return reinterpret_cast<LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T)>(g_realHeapAlloc)(heap, flags, bytes);
}

class FailedFormat : public layout::FreshLayout<> {
 protected:
  // Runs one migration with the occurrence-th request of size bytes failing.
  template <typename Migration>
  void RunFailing(suite_test::Caller caller, SIZE_T bytes, int occurrence, Migration migration) {
    const auto trace = caller.Trace();
    iat::Replacement hook("KERNEL32.dll", "HeapAlloc", reinterpret_cast<void*>(&FailingHeapAlloc));
    ASSERT_TRUE(hook.installed());
    g_realHeapAlloc = hook.original();
    g_failSize = bytes;
    g_failOccurrence = occurrence;
    g_seen = 0;
    CTranslatorApp app;
    (app.*migration)();
    EXPECT_GE(g_seen, occurrence) << "the request that was to fail was made";
    g_failSize = 0;
  }
};

DWORD Channel(const std::string& record) {
  return record.size() == 1024 ? *reinterpret_cast<const DWORD*>(record.data() + 4) : 0xFFFFFFFF;
}

TEST_F(FailedFormat, TheTaskInHandIsLeftOut) {
  // Three complete TV tasks on channels 10, 11 and 12.
  const std::string taskPath = std::string(layout::kTasks) + "\\task1";
  struct Row {
    const char* what;
    SIZE_T bytes;
    int occurrence;
  };
  const Row rows[] = {
      // Each task path is formatted and then copied by the key handle: the
      // third request of that size formats task1's path.
      {"task1's path", taskPath.size() + 1, 3},
      // The value names "0", "1": the second names task1's record.
      {"task1's record name", 2, 2},
  };
  for (const Row& row : rows) {
    SetUp();
    ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", 3)}));
    for (DWORD i = 0; i < 3; ++i) {
      ASSERT_TRUE(layout::WriteKey(std::string(layout::kTasks) + "\\task" + std::to_string(i),
                                   {Dword("ChNum", 10 + i), Dword("Mode", 2), Dword("Daily", 1)}));
    }
    RunFailing(SUITE_HERE, row.bytes, row.occurrence, &CTranslatorApp::MigrateRecordingTasks);

    const layout::Values tasks = layout::ReadValues(layout::kTasks);
    const layout::Values warden = layout::ReadValues(layout::kWarden);
    ASSERT_EQ(1u, warden.count("NumOfTask")) << row.what;
    EXPECT_EQ(std::string("\x02\0\0\0", 4), warden.at("NumOfTask").second) << row.what;
    ASSERT_EQ(1u, tasks.count("0")) << row.what;
    ASSERT_EQ(1u, tasks.count("1")) << row.what;
    EXPECT_EQ(10u, Channel(tasks.at("0").second)) << row.what;
    EXPECT_EQ(12u, Channel(tasks.at("1").second)) << row.what;
    EXPECT_EQ(0u, tasks.count("2")) << row.what;
  }
}

TEST_F(FailedFormat, TheChannelInHandIsLeftOut) {
  // Two frequencies of four digits; the second channel's value name ("9980",
  // the second request of 5 bytes) cannot be formatted. It must not be
  // merged into the first channel's record.
  const std::string list = layout::kChannel;
  ASSERT_TRUE(layout::WriteKey(list, {Dword("Total Channel", 3)}));
  ASSERT_TRUE(layout::WriteKey(list + "\\Channel0", {Dword("Frequence", 8750), Dword("Favor", 0)}));
  ASSERT_TRUE(layout::WriteKey(list + "\\Channel1", {Dword("Frequence", 9980), Dword("Favor", 1), Dword("Preset", 3)}));
  ASSERT_TRUE(layout::WriteKey(list + "\\Channel2", {Dword("Frequence", 10560)}));
  RunFailing(SUITE_HERE, 5, 2, &CTranslatorApp::MigrateFmChannels);

  const layout::Values data = layout::ReadValues(layout::kData);
  ASSERT_EQ(2u, data.size());
  ASSERT_EQ(1u, data.count("8750"));
  ASSERT_EQ(1u, data.count("10560"));
  const std::string& first = data.at("8750").second;
  ASSERT_EQ(sizeof(translator::ChannelRecord), first.size());
  EXPECT_EQ(0u, *reinterpret_cast<const DWORD*>(first.data() + offsetof(translator::ChannelRecord, nFavorite)));
  EXPECT_EQ(0u, *reinterpret_cast<const DWORD*>(first.data() + offsetof(translator::ChannelRecord, nPreset)));
  const layout::Values values = layout::ReadValues(list);
  ASSERT_EQ(1u, values.count("Total Channel"));
  EXPECT_EQ(std::string("\x02\0\0\0", 4), values.at("Total Channel").second);
}

}  // namespace
