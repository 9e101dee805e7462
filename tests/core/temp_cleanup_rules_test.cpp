// The cleanup's rule for folder entries: real folders are searched, links
// never.
#include <gtest/gtest.h>

#include "row_trace.h"
#include "suitelib/temp_cleanup_rules.h"

namespace {

TEST(CleanupRule, Table) {
  const struct {
    std::uint32_t attributes;
    bool search, link;
  } cases[] = {
      {0x10, true, false},                   // folder
      {0x10 | 0x1, true, false},             // read-only folder
      {0x10 | 0x20 | 0x2, true, false},      // archive, hidden
      {0x10 | 0x400, false, true},           // junction or folder symbolic link
      {0x10 | 0x400 | 0x1, false, true},
      {0x400, false, false},                 // file symbolic link: deleted as a file
      {0x20, false, false},                  // file
      {0x80, false, false},                  // normal file
      {0xFFFFFFFFu, false, false},           // no such entry
      {0, false, false},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("attributes", suite_test::Hex(cases[i].attributes)));
    EXPECT_EQ(cases[i].search, CleanupMaySearch(cases[i].attributes));
    EXPECT_EQ(cases[i].link, CleanupIsFolderLink(cases[i].attributes));
  }
}

}  // namespace
