// The kit's processor probe (cmovprobe.exe): it executes one CMOV and exits
// 0. A processor without CMOV (a 486, Pentium, K6 or 6x86) raises an
// illegal-instruction exception there, which ends the probe with that
// exception's code (0xC000001D) through its own filter: no crash dialog
// waits for anybody, on either platform. The runner starts it once and
// skips the programs that need CMOV where the probe says there is none.
// Everything but that one instruction is held to the 486, as the runner is.
// With KIT_PROBE_NO_CMOV it is the stand-in of a processor without CMOV
// (the kit's own test): an undefined instruction in CMOV's place.
#include <windows.h>

namespace {

LONG WINAPI EndWithCode(EXCEPTION_POINTERS* exception) {
  ExitProcess(exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndWithCode);
  int value = 0;
  const int one = 1;
#ifdef KIT_PROBE_NO_CMOV
  asm volatile("ud2" : "+r"(value) : "r"(one) : "cc");
#else
  // value = one, as ZF is set by the comparison.
  asm volatile("cmpl %0, %0\n\tcmovzl %1, %0" : "+r"(value) : "r"(one) : "cc");
#endif
  return value == 1 ? 0 : 2;
}
