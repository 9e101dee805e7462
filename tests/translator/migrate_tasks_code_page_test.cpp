// Task record texts under the double-byte code pages, through regmigrate.exe
// run end to end: a codec name, "SaveAs" and comments with a two-byte
// character across their field's last byte are cut before that character,
// so no reader walking by character steps over the field's NUL.
#include <gtest/gtest.h>

#include <string>

#include "code_pages.h"
#include "old_layout.h"
#include "row_trace.h"
#include "suite_test.h"

namespace {

using layout::Bytes;
using layout::Dword;
using layout::Text;

std::string Repeat(const std::string& unit, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += unit;
  return out;
}

class CodePageTasks : public layout::FreshLayout<suite_test::CodePageTest> {};

TEST_F(CodePageTasks, TextsAreCutAtTheirLastWholeCharacter) {
  const std::string c = suite_test::DoubleByteName(*page_, "");
  // Fields of 128, 255 and 513 bytes hold 127, 254 and 512 with the NUL:
  // two-byte characters alone cross the odd room, one single-byte character
  // first crosses the even ones.
  const std::string name = Repeat(c, 100), saveAs = "s" + Repeat(c, 200), comments = "c" + Repeat(c, 300);
  // Texts that fit exactly are kept whole.
  const std::string fittingName = "n" + Repeat(c, 63), fittingSaveAs = Repeat(c, 127);
  struct Row {
    std::string name, saveAs, comments;
    std::string keptName, keptSaveAs, keptComments;
  } const rows[] = {
      {name, saveAs, comments, name.substr(0, 126), saveAs.substr(0, 253), comments.substr(0, 511)},
      {fittingName, fittingSaveAs, comments.substr(0, 511), fittingName, fittingSaveAs, comments.substr(0, 511)},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    layout::DeleteTree(layout::kVideo);
    const Row& row = rows[i];
    SCOPED_TRACE(suite_test::RowTrace("name", row.name, "saveAs", row.saveAs, "comments", row.comments));
    ASSERT_TRUE(layout::WriteKey(std::string(layout::kCodec) + "\\0", {Text("Name", row.name)}));
    ASSERT_TRUE(layout::WriteKey(layout::kWarden, {Dword("TaskNum", 1)}));
    ASSERT_TRUE(layout::WriteKey(std::string(layout::kTasks) + "\\task0",
                                 {Dword("ChNum", 1), Dword("Mode", 0x100), Dword("Daily", 0),
                                  Text("SaveAs", row.saveAs), Text("Comments", row.comments)}));
    ASSERT_EQ(0u, layout::RunTranslator());
    const layout::Values values = layout::ReadValues(layout::kTasks);
    ASSERT_EQ(1u, values.count("0"));
    Bytes want(1024);
    want.U32(0, 0x100).U32(4, 1).Str(128, row.keptName).Str(256, row.keptSaveAs).Str(511, row.keptComments);
    EXPECT_EQ("same", layout::Difference(want.str(), values.at("0").second));
  }
}

}  // namespace
