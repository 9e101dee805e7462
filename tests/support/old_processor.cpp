// The test programs' own entry, and the filter that it installs: the C
// runtime, libstdc++ and GoogleTest that the test programs link are
// prebuilt for the Pentium Pro, and on a 486, Pentium, K6 or 6x86 their
// CMOVcc, FCMOVcc, FCOMI family and hint NOPs raise an illegal-instruction
// exception, the first one in the C runtime's start-up before main. The
// entry sets the error mode (no crash box ever waits for a click), installs
// the filter, and hands over to the C runtime's entry. The filter carries
// each such instruction out on the saved context (old_processor_rules.h)
// and lets the thread go on behind it. At exit a test program says on
// stderr how many it carried out, for the kit's report
// (old_processor_count.cpp).
//
// The C runtime's start-up installs a filter of its own, which chains to
// the one before it; but that filter's code is built for the Pentium Pro
// too. So the program's SetUnhandledExceptionFilter is an import entry of
// its own here: ours stays the process's filter, and the program's filter
// is the one ours passes everything else to.
//
// Built for the 486 like the shipped programs, with the rules it runs.
#include "old_processor.h"

#include "old_processor_rules.h"

extern "C" int mainCRTStartup();
extern "C" int WinMainCRTStartup();
extern "C" int SuiteTestProgramStart();
extern "C" int SuiteTestWindowsProgramStart();

namespace {

// What the program set as its filter (the C runtime's), called for every
// exception that is not ours.
LPTOP_LEVEL_EXCEPTION_FILTER g_programFilter = nullptr;
volatile LONG g_carriedOut = 0;

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetProgramFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  return reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(
      InterlockedExchange(reinterpret_cast<volatile LONG*>(&g_programFilter), reinterpret_cast<LONG>(filter)));
}

bool ReadMemory(void*, uint32_t address, void* to, uint32_t size) {
  const BYTE* from = reinterpret_cast<const BYTE*>(address);
  if (IsBadReadPtr(from, size)) return false;
  BYTE* into = static_cast<BYTE*>(to);
  for (uint32_t i = 0; i < size; ++i) into[i] = from[i];
  return true;
}

// The linear base of the thread's FS (its thread block, which names itself
// at 0x18).
uint32_t ThreadBlock() {
  uint32_t block;
  asm("movl %%fs:0x18, %0" : "=r"(block));
  return block;
}

void ToMachine(const CONTEXT& context, old_processor::Machine& machine) {
  machine.gpr[old_processor::kEax] = context.Eax;
  machine.gpr[old_processor::kEcx] = context.Ecx;
  machine.gpr[old_processor::kEdx] = context.Edx;
  machine.gpr[old_processor::kEbx] = context.Ebx;
  machine.gpr[old_processor::kEsp] = context.Esp;
  machine.gpr[old_processor::kEbp] = context.Ebp;
  machine.gpr[old_processor::kEsi] = context.Esi;
  machine.gpr[old_processor::kEdi] = context.Edi;
  machine.eip = context.Eip;
  machine.eflags = context.EFlags;
  machine.fpu.control = static_cast<uint16_t>(context.FloatSave.ControlWord);
  machine.fpu.status = static_cast<uint16_t>(context.FloatSave.StatusWord);
  machine.fpu.tag = static_cast<uint16_t>(context.FloatSave.TagWord);
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 10; ++b) machine.fpu.st[i][b] = context.FloatSave.RegisterArea[i * 10 + b];
  }
  // Win32 is flat: every segment but FS (and GS, which it does not use)
  // starts at 0.
  for (uint32_t& base : machine.segmentBase) base = 0;
  machine.segmentsKnown = 1u << old_processor::kEs | 1u << old_processor::kCs | 1u << old_processor::kSs |
                          1u << old_processor::kDs | 1u << old_processor::kFs;
  machine.segmentBase[old_processor::kFs] = ThreadBlock();
  LDT_ENTRY entry;
  if (context.SegGs != 0 && GetThreadSelectorEntry(GetCurrentThread(), context.SegGs, &entry)) {
    machine.segmentBase[old_processor::kGs] = static_cast<uint32_t>(entry.BaseLow) |
                                              static_cast<uint32_t>(entry.HighWord.Bytes.BaseMid) << 16 |
                                              static_cast<uint32_t>(entry.HighWord.Bytes.BaseHi) << 24;
    machine.segmentsKnown |= 1u << old_processor::kGs;
  }
  machine.read = ReadMemory;
  machine.owner = nullptr;
}

DWORD KeepHighHalf(DWORD old, uint16_t value) { return (old & 0xFFFF0000u) | value; }

// Back into the context: FloatSave, and where the context also holds the
// FXSAVE image of a later processor (which the system then restores from),
// that image as well: control, status, the abridged tag (a bit per physical
// register that is not empty) and the registers, 16 bytes apart.
void ToExtendedRegisters(const old_processor::Fpu& fpu, BYTE* image) {
  image[0] = static_cast<BYTE>(fpu.control);
  image[1] = static_cast<BYTE>(fpu.control >> 8);
  image[2] = static_cast<BYTE>(fpu.status);
  image[3] = static_cast<BYTE>(fpu.status >> 8);
  BYTE abridged = 0;
  for (int r = 0; r < 8; ++r) {
    if (((fpu.tag >> (2 * r)) & 3) != 3) abridged = static_cast<BYTE>(abridged | 1 << r);
  }
  image[4] = abridged;
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 10; ++b) image[32 + 16 * i + b] = fpu.st[i][b];
  }
}

void FromMachine(const old_processor::Machine& machine, CONTEXT& context) {
  context.Eax = machine.gpr[old_processor::kEax];
  context.Ecx = machine.gpr[old_processor::kEcx];
  context.Edx = machine.gpr[old_processor::kEdx];
  context.Ebx = machine.gpr[old_processor::kEbx];
  context.Esp = machine.gpr[old_processor::kEsp];
  context.Ebp = machine.gpr[old_processor::kEbp];
  context.Esi = machine.gpr[old_processor::kEsi];
  context.Edi = machine.gpr[old_processor::kEdi];
  context.Eip = machine.eip;
  context.EFlags = machine.eflags;
  context.FloatSave.ControlWord = KeepHighHalf(context.FloatSave.ControlWord, machine.fpu.control);
  context.FloatSave.StatusWord = KeepHighHalf(context.FloatSave.StatusWord, machine.fpu.status);
  context.FloatSave.TagWord = KeepHighHalf(context.FloatSave.TagWord, machine.fpu.tag);
  for (int i = 0; i < 8; ++i) {
    for (int b = 0; b < 10; ++b) context.FloatSave.RegisterArea[i * 10 + b] = machine.fpu.st[i][b];
  }
  if ((context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
    ToExtendedRegisters(machine.fpu, context.ExtendedRegisters);
  }
}

// A line of up to 200 characters, without the C library (whose state may be
// anything here).
class Line {
 public:
  Line& Add(const char* text) {
    while (*text != '\0' && length_ < sizeof text_ - 2) text_[length_++] = *text++;
    return *this;
  }
  Line& Hex(uint32_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0 && length_ < sizeof text_ - 2; shift -= 4) {
      text_[length_++] = kDigits[(value >> shift) & 0xF];
    }
    return *this;
  }
  Line& Decimal(uint32_t value) {
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0 && length_ < sizeof text_ - 2) text_[length_++] = digits[--count];
    return *this;
  }
  void Write() {
    text_[length_++] = '\r';
    text_[length_++] = '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text_, length_, &written, nullptr);
  }

 private:
  char text_[202];
  DWORD length_ = 0;
};

// Ends the process over an instruction that cannot be carried out.
[[noreturn]] void EndOver(const old_processor::Result& result, const char* what, DWORD code, uint32_t eip) {
  Line line;
  line.Add(what).Add(" at 0x").Hex(eip, 8).Add(", bytes");
  for (uint32_t i = 0; i < result.byteCount && i < 8; ++i) line.Add(" ").Hex(result.bytes[i], 2);
  if (result.byteCount == 0) line.Add(" unreadable");
  if (result.outcome == old_processor::Outcome::kMemoryFault) {
    line.Add(": its operand at 0x").Hex(result.faultAddress, 8).Add(" cannot be read");
  } else if (result.outcome == old_processor::Outcome::kUnknownSegment) {
    line.Add(": the base of its segment is not known");
  } else {
    line.Add(": not an instruction this program carries out for the processor");
  }
  line.Write();
  ExitProcess(code);
}

}  // namespace

// The program's own import entry for SetUnhandledExceptionFilter (it comes
// before the import library's).
void* g_setFilterEntry __asm__("__imp__SetUnhandledExceptionFilter@4") = reinterpret_cast<void*>(&SetProgramFilter);

namespace suite_test {

LONG WINAPI OldProcessorFilter(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ILLEGAL_INSTRUCTION) {
    CONTEXT& context = *exception->ContextRecord;
    old_processor::Machine machine;
    ToMachine(context, machine);
    const old_processor::Result result = old_processor::CarryOut(machine);
    if (result.outcome != old_processor::Outcome::kDone) {
      EndOver(result, "illegal instruction", result.outcome == old_processor::Outcome::kMemoryFault
                                                 ? EXCEPTION_ACCESS_VIOLATION
                                                 : EXCEPTION_ILLEGAL_INSTRUCTION,
              context.Eip);
    }
    FromMachine(machine, context);
    InterlockedIncrement(&g_carriedOut);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  const LPTOP_LEVEL_EXCEPTION_FILTER program = g_programFilter;
  return program != nullptr ? program(exception) : EXCEPTION_CONTINUE_SEARCH;
}

LONG OldProcessorInstructionsCarriedOut() { return g_carriedOut; }

void SayOldProcessorInstructionsCarriedOut() {
  const LONG count = g_carriedOut;
  if (count > 0) {
    Line().Add("[ CARRIED OUT ] ").Decimal(static_cast<uint32_t>(count)).Add(
        " instructions that this processor lacks").Write();
  }
}

}  // namespace suite_test

namespace {

bool g_installedAtAttach = false;

void InstallFilter() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  using SetFilterFunction = LPTOP_LEVEL_EXCEPTION_FILTER(WINAPI*)(LPTOP_LEVEL_EXCEPTION_FILTER);
  const SetFilterFunction set = reinterpret_cast<SetFilterFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetUnhandledExceptionFilter")));
  if (set != nullptr) set(suite_test::OldProcessorFilter);
}

// NT runs a program's TLS callbacks before its entry, the C runtime's among
// them; this one is first in the list (.CRT$XLB sorts before the runtime's
// .CRT$XLC and .CRT$XLD), so the filter is in place before those run too.
// The 95 family runs none, and the entry installs it there.
void NTAPI InstallAtProcessAttach(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_PROCESS_ATTACH) return;
  InstallFilter();
  g_installedAtAttach = true;
}

__attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK g_installAtAttach = InstallAtProcessAttach;

}  // namespace

bool suite_test::OldProcessorFilterInstalledAtAttach() { return g_installedAtAttach; }

// The entries: of a console program, and of a GUI one (the C runtime's
// start-up differs only in what it tells the runtime about the program).
int SuiteTestProgramStart() {
  InstallFilter();
  return mainCRTStartup();
}

int SuiteTestWindowsProgramStart() {
  InstallFilter();
  return WinMainCRTStartup();
}
