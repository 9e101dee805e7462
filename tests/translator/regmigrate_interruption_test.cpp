// A migration that ends part way, at any of its registry calls, followed by
// a normal run of regmigrate.exe. The channel list is only marked as
// converted ("Data") once it has been read in full, so an end before the
// mark heals completely on the next run; after the mark only the writes of
// the new layout and their flushes remain. The task records always heal.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "caller.h"
#include "old_layout.h"
#include "suite_test.h"

namespace {

// Every key below the suite's video key, with its values.
using Tree = std::map<std::string, layout::Values>;
void ReadTree(const std::string& path, Tree* tree) {
  (*tree)[path] = layout::ReadValues(path);
  for (const std::string& name : layout::Subkeys(path)) ReadTree(path + "\\" + name, tree);
}
Tree ReadTree() {
  Tree tree;
  ReadTree(layout::kVideo, &tree);
  return tree;
}

// Runs the migration helper; gives its exit code (77: ended at call k).
DWORD RunInterrupted(unsigned long k, std::string* output = nullptr) {
  return suite_test::RunProgram(suite_test::HelperProgram("interrupted_migration.exe"), std::to_string(k), 120000,
                                output);
}

struct Call {
  std::string function, argument;
};

class InterruptedMigration : public layout::FreshLayout<> {
 protected:
  void Reset(suite_test::Caller caller) {
    const auto trace = caller.Trace();
    layout::DeleteTree(layout::kVideo);
    layout::WriteExample(caller);
  }
};

TEST_F(InterruptedMigration, EndsBeforeTheMarkHealAndTheWindowHoldsOnlyWrites) {
  Reset(SUITE_HERE);
  ASSERT_EQ(0u, layout::RunTranslator());
  const Tree finished = ReadTree();

  // One whole run of the helper, with every registry call it makes.
  Reset(SUITE_HERE);
  std::string output;
  ASSERT_EQ(0u, RunInterrupted(0, &output));
  ASSERT_EQ("", layout::ChangedNames(finished, ReadTree())) << "the helper converts as regmigrate.exe does";
  std::vector<Call> calls;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    size_t number = 0;
    Call call;
    fields >> number >> call.function;
    std::getline(fields, call.argument);
    if (!call.argument.empty() && call.argument[0] == ' ') call.argument.erase(0, 1);
    ASSERT_EQ(calls.size() + 1, number) << line;
    calls.push_back(call);
  }
  // Calls are numbered from 1: the mark is made by call `mark`, the list is
  // complete after call `complete`.
  size_t mark = 0, complete = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    // "Data" is made below the list's open key, by its name alone.
    if (calls[i].function == "RegCreateKeyExA" && calls[i].argument == "Data") mark = i + 1;
    if (calls[i].function == "RegSetValueExA" && calls[i].argument == "Total Channel") complete = i + 1;
  }
  ASSERT_NE(0u, mark);
  ASSERT_LT(mark, complete);
  // Inside the window: the writes of the new layout and the flushes only.
  for (size_t n = mark + 1; n <= complete; ++n) {
    const std::string& f = calls[n - 1].function;
    EXPECT_TRUE(f == "RegSetValueExA" || f == "RegFlushKey" || f == "RegCloseKey")
        << "call " << n << " inside the window: " << f << " " << calls[n - 1].argument;
  }
  std::cout << "registry calls: " << calls.size() << ", inside the window: " << complete - mark << "\n";
  // docs/regmigrate.md states both counts ("N of the run's M registry
  // calls"); the build reads them from there (-1: it states none).
  EXPECT_EQ(SUITE_DOCUMENTED_RUN_CALLS, static_cast<long>(calls.size()))
      << "docs/regmigrate.md states another number of the run's registry calls";
  EXPECT_EQ(SUITE_DOCUMENTED_WINDOW_CALLS, static_cast<long>(complete - mark))
      << "docs/regmigrate.md states another number of calls between creating \"Data\" and writing \"Total Channel\"";

  // Ends spread over the whole run, and at every call of the window and
  // both its edges.
  std::vector<size_t> ends;
  const size_t step = calls.size() / 24 + 1;
  for (size_t k = 1; k <= calls.size(); k += step) ends.push_back(k);
  for (size_t k = mark; k <= complete + 1; ++k) ends.push_back(k);
  ends.push_back(calls.size());
  const layout::Values& converted = finished.at(layout::kChannel);
  for (size_t k : ends) {
    Reset(SUITE_HERE);
    const std::string oldCount = layout::ReadValues(layout::kChannel).at("Total Channel").second;
    ASSERT_EQ(77u, RunInterrupted(k)) << "end at call " << k;
    const bool marked = layout::KeyExists(layout::kData);
    EXPECT_EQ(k > mark, marked) << "end at call " << k;
    // The count is written last: an end leaves the old count, or the new
    // one with both tables and every record in place.
    const layout::Values list = layout::ReadValues(layout::kChannel);
    ASSERT_EQ(1u, list.count("Total Channel")) << "end at call " << k;
    if (list.at("Total Channel").second != oldCount) {
      for (const char* table : {"Preset", "Channel"})
        EXPECT_TRUE(list.count(table) == 1 && list.at(table) == converted.at(table))
            << "the new count without the whole " << table << " table, end at call " << k;
      EXPECT_EQ("", layout::ChangedNames(finished.at(layout::kData), layout::ReadValues(layout::kData)))
          << "the new count without every record, end at call " << k;
    }
    ASSERT_EQ(0u, layout::RunTranslator());
    const Tree healed = ReadTree();
    EXPECT_EQ(finished.at(layout::kTasks), healed.at(layout::kTasks)) << "task records, end at call " << k;
    EXPECT_EQ(finished.at(layout::kWarden), healed.at(layout::kWarden)) << "task count, end at call " << k;
    if (!marked || k > complete) {
      EXPECT_EQ("", layout::ChangedNames(finished, healed)) << "end at call " << k;
    }
  }
}

}  // namespace
