// A test program's start (old_processor_test.cpp starts it): on the test
// programs' own entry, it says where its ud2 is and then executes it, an
// instruction that no processor has, which the entry's filter must end the
// program over with a line.
#include <cstdio>

extern "C" const char suite_ud2_at[];

int main() {
  std::printf("ud2 at 0x%08X\n", reinterpret_cast<unsigned>(suite_ud2_at));
  std::fflush(stdout);
  asm volatile(".globl _suite_ud2_at\n_suite_ud2_at:\n\tud2");
  std::printf("went on after ud2\n");
  return 0;
}
