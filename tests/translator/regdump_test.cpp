// The dump tool on a hostile new layout: record texts that fill their whole
// field, without a NUL, are printed up to the field's end and no further.
// And on the demo's example, converted: what docs/demo.md shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "demo_document.h"

#include "old_layout.h"
#include "suite_test.h"

namespace {

using layout::Bytes;
using layout::Dword;
using layout::Raw;

class Regdump : public layout::FreshLayout<> {};

TEST_F(Regdump, PrintsTextFieldsWithoutNulUpToTheirEnd) {
  // Every text of each record fills its field to the last byte; the texts
  // differ, so a read past one field shows the next one's letters.
  const std::string codec(128, 'c'), saveAs(255, 's'), comments(513, 'm'), name(512, 'n');
  ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("NumOfTask", 1)}));
  ASSERT_TRUE(layout::WriteKey(
      layout::kTasks,
      {Raw("0", REG_BINARY,
           layout::TaskRecord(0x100, 1, 0, {}, {}, 0, 0).Str(128, codec).Str(256, saveAs).Str(511, comments).str())}));
  ASSERT_TRUE(layout::WriteKey(layout::kChannel, {Raw("Preset", REG_BINARY, std::string(40, '\0')),
                                                  Raw("Channel", REG_BINARY, Bytes(4096).U32(0, 8800).str()),
                                                  Dword("Total Channel", 1)}));
  ASSERT_TRUE(layout::WriteKey(
      layout::kData, {Raw("8800", REG_BINARY, Bytes(528).U32(0, 1).U32(12, 8800).Str(16, name).str())}));

  std::string output;
  ASSERT_EQ(0u, suite_test::RunProgram(suite_test::ToolProgram("regdump.exe"), "", 30000, &output));
  for (const std::string* text : {&codec, &saveAs, &comments, &name})
    EXPECT_NE(std::string::npos, output.find("\"" + *text + "\"")) << "no quoted " << text->size() << " '"
                                                                  << text->front() << "' in:\n"
                                                                  << output;
}

// The new layout that docs/demo.md shows the demo printing, made again: the
// demo's example (examples/old_layout.reg) imported by regedit, which every
// release has, converted by regmigrate.exe and printed by the dump tool. The
// daily task carries the day of the run, which the document names; a run at
// midnight may see either day.
std::string UtcDay() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  char day[16];
  std::snprintf(day, sizeof day, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return day;
}

void ReplaceAll(std::string* text, const std::string& what, const std::string& with) {
  for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size()))
    text->replace(at, what.size(), with);
}

TEST_F(Regdump, PrintsTheDemosNewLayoutAsTheDocumentShowsIt) {
  ASSERT_NE('\0', kDocumentedNewLayout[0]) << "docs/demo.md shows no new layout after its \"== New layout\" line";
  const std::string example = suite_test::ScratchFolder("regdump_demo") + "\\old_layout.reg";
  std::string registry = kExampleRegistry;  // with the line ends regedit expects
  ReplaceAll(&registry, "\n", "\r\n");
  ASSERT_TRUE(suite_test::WriteWholeFile(example, registry));
  char windows[MAX_PATH];
  ASSERT_NE(0u, GetWindowsDirectoryA(windows, MAX_PATH));
  suite_test::RunProgram(std::string(windows) + "\\regedit.exe", "/s \"" + example + "\"", 60000);
  ASSERT_TRUE(layout::KeyExists(layout::kWarden)) << "regedit imported nothing from " << example;
  const std::string before = UtcDay();
  ASSERT_EQ(0u, layout::RunTranslator());
  std::string output;
  ASSERT_EQ(0u, suite_test::RunProgram(suite_test::ToolProgram("regdump.exe"), "", 30000, &output));
  const std::string after = UtcDay();
  ReplaceAll(&output, "\r\n", "\n");
  while (!output.empty() && output.back() == '\n') output.pop_back();
  // The day of this run in the daily records' times only: the others carry
  // the example's own dates.
  std::string shown;
  bool daily = false;
  for (size_t begin = 0; begin <= output.size();) {
    size_t end = output.find('\n', begin);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(begin, end - begin);
    if (line.find("  record ") == 0) daily = line.size() >= 5 && line.compare(line.size() - 5, 5, "daily") == 0;
    if (daily && line.find("    start ") == 0)
      for (const std::string& day : {before, after}) ReplaceAll(&line, day, kDocumentedDay);
    shown += (begin == 0 ? "" : "\n") + line;
    begin = end + 1;
  }
  output = shown;
  EXPECT_EQ(kDocumentedNewLayout, output) << "docs/demo.md shows another new layout than the demo's example gives";
}

}  // namespace
