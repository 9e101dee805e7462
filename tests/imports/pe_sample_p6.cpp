// Sample program built for the Pentium Pro: the larger of two numbers that
// the compiler cannot know is chosen without a jump, by CMOV.
#include <windows.h>

volatile int g_first = 3;
volatile int g_second = 5;

extern "C" void __stdcall SampleEntry() {
  const int first = g_first;
  const int second = g_second;
  ExitProcess(static_cast<UINT>(first > second ? first : second));
}
