// The framework's text type: formatting texts of any length, the
// conversions it knows and those it refuses, and a text without memory,
// which must never go on holding what it held before.
#include <gtest/gtest.h>
#include <windows.h>

#include <afxwin.h>

#include <string>

#include "iat_hook.h"
#include "row_trace.h"

namespace {

TEST(FrameworkText, FormatsTextsOfAnyLength) {
  struct Row {
    size_t length;
  };
  const Row rows[] = {{0}, {1}, {254}, {255}, {256}, {1000}, {70000}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("length", rows[i].length));
    const std::string part(rows[i].length, 'p');
    CString text("old");
    EXPECT_TRUE(text.Format("%s\\task%d", part.c_str(), -5));
    EXPECT_EQ(part + "\\task-5", std::string(text));
    EXPECT_EQ(static_cast<int>(part.size() + 7), text.GetLength());
  }
  CString empty("x");
  EXPECT_TRUE(empty.Format("%s", ""));
  EXPECT_EQ(0, empty.GetLength());
  EXPECT_STREQ("", empty);
  CString copy(empty);
  copy = "abc";
  CString other = copy;
  copy = static_cast<const char*>(copy);  // assigning its own text keeps it
  EXPECT_STREQ("abc", copy);
  EXPECT_STREQ("abc", other);
  // A text formatted from itself.
  EXPECT_TRUE(copy.Format("%s\\%s", static_cast<const char*>(copy), static_cast<const char*>(copy)));
  EXPECT_STREQ("abc\\abc", copy);
}

TEST(FrameworkText, Conversions) {
  struct Row {
    const char* format;
    unsigned value;
    bool formatted;
    const char* text;
  };
  const Row rows[] = {
      /* 0 */ {"%d", 0, true, "0"},
      /* 1 */ {"%d", 0x80000000u, true, "-2147483648"},
      /* 2 */ {"%d", 0x7FFFFFFFu, true, "2147483647"},
      /* 3 */ {"%u", 0xFFFFFFFFu, true, "4294967295"},
      /* 4 */ {"Channel%d%%", 7, true, "Channel7%"},
      // Conversions the framework does not know fail, and leave no old text.
      /* 5 */ {"%x", 255, false, ""},
      /* 6 */ {"%5d", 1, false, ""},
      /* 7 */ {"task%", 1, false, ""},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    SCOPED_TRACE(suite_test::RowTrace("format", rows[i].format, "value", rows[i].value));
    CString text("old");
    EXPECT_EQ(rows[i].formatted, text.Format(rows[i].format, rows[i].value));
    EXPECT_STREQ(rows[i].text, text);
  }
}

// The process heap as the framework sees it: fails every request while set.
bool g_heapFails = false;
void* g_realHeapAlloc = nullptr;
LPVOID WINAPI FailingHeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (g_heapFails) return nullptr;
  return reinterpret_cast<LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T)>(g_realHeapAlloc)(heap, flags, bytes);
}

// Paths and value names are reused from one loop pass to the next: without
// memory, a text must never go on holding what it held before.
TEST(FrameworkText, WithoutMemoryTheOldTextIsGone) {
  iat::Replacement hook("KERNEL32.dll", "HeapAlloc", reinterpret_cast<void*>(&FailingHeapAlloc));
  ASSERT_TRUE(hook.installed());
  g_realHeapAlloc = hook.original();
  CString path("Software\\task0");
  CString name("0");
  CString copied("old");
  const CString source("new");
  g_heapFails = true;
  const bool pathFormatted = path.Format("%s\\task%d", "Software", 1);
  const bool nameFormatted = name.Format("%d", 1);
  const bool emptyFormatted = CString("x").Format("%s", "");  // needs no memory
  copied = source;
  g_heapFails = false;
  EXPECT_FALSE(pathFormatted);
  EXPECT_STREQ("", path);
  EXPECT_FALSE(nameFormatted);
  EXPECT_STREQ("", name);
  EXPECT_TRUE(emptyFormatted);
  EXPECT_STREQ("", copied);
  // Once memory is back, formatting works again.
  EXPECT_TRUE(path.Format("%s\\task%d", "Software", 1));
  EXPECT_STREQ("Software\\task1", path);
}

}  // namespace
