// atexit for the shipped programs. A file of its own, linked from an archive,
// so that only a program that registers a function brings it and the heap
// functions that it imports.
#include <windows.h>

#include "exit_list.h"

namespace {

// The first registrations of a run take static nodes, every one after those
// a node from the process heap. Nodes are never given back (see the entry's
// RunDestructors), so the static ones count every registration of the run.
constexpr int kStaticExitNodes = 32;
suite_startup::ExitNode g_staticExitNodes[kStaticExitNodes];
int g_staticExitNodesUsed = 0;

}  // namespace

// 0 when registered; non-zero, as the C library answers, when the static
// nodes are used up and the heap refuses one. The compiler ignores the
// answer for a static object's destructor: that object is then never
// destroyed, as under the C library.
extern "C" int atexit(suite_startup::ExitFunction function) {
  suite_startup::ExitNode* const node =
      g_staticExitNodesUsed < kStaticExitNodes
          ? &g_staticExitNodes[g_staticExitNodesUsed++]
          : static_cast<suite_startup::ExitNode*>(HeapAlloc(GetProcessHeap(), 0, sizeof(suite_startup::ExitNode)));
  if (node == nullptr) return -1;
  node->function = function;
  node->previous = suite_startup::g_lastExitNode;
  suite_startup::g_lastExitNode = node;
  return 0;
}
