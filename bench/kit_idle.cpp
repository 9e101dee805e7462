// What the kit runner's benchmark starts: a console program that writes one
// line and ends, as a test program does with nothing to test.
#include <cstdio>

int main() {
  std::puts("idle: done");
  return 0;
}
