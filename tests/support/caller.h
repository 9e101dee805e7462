// The test line that called an asserting helper. GoogleTest reports a
// failure at the line of the assertion, which inside a helper called from
// many places does not say which call failed. Each helper that asserts takes
// the caller as its first parameter and adds it to its failures:
//
//   void ExpectRecords(suite_test::Caller caller, const std::vector<std::string>& want) {
//     const auto trace = caller.Trace();
//     ...
//   ExpectRecords(SUITE_HERE, {...});
//
// A failure then also reads "file.cpp:123: called here" for the calling
// line. Free of <windows.h>, for the native build too.
#pragma once

#include <gtest/gtest.h>

namespace suite_test {

struct Caller {
  const char* file;
  int line;

  // Adds the caller's line to every failure while the result lives.
  ::testing::ScopedTrace Trace() const { return ::testing::ScopedTrace(file, line, "called here"); }
};

}  // namespace suite_test

// The caller as an asserting helper's first argument.
#define SUITE_HERE (::suite_test::Caller{__FILE__, __LINE__})
