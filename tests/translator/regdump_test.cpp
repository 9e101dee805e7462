// The dump tool on a hostile new layout: record texts that fill their whole
// field, without a NUL, are printed up to the field's end and no further.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
