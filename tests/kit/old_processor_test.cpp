// The test programs' illegal-instruction filter (support/old_processor.cpp)
// on this processor, which has the instructions it stands in for: each
// instruction runs once on the processor, from a stub that loads every
// register and the flags (and the FPU) from a record and stores them back,
// and once through the filter, with a made exception whose context holds
// the same record and points at the same bytes. Every ModRM and SIB form,
// the displacements, the segment and operand-size prefixes are compared
// this way; and the filter is the process's filter, after the C runtime's
// start-up installed its own, which gets what is not ours.
#include "old_processor.h"
#include "x87_flags.h"

#include <gtest/gtest.h>

#include "rig.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// What the stub loads and stores. Its addresses go into the stub's code.
struct State {
  uint32_t gpr[8];  // eax ecx edx ebx esp ebp esi edi
  uint32_t eflags;
  uint32_t savedEsp;
  uint8_t fpu[108];  // FNSAVE's layout
};
State g_state;
// The memory that the operands point into; the stub's ESP points into it too.
alignas(16) uint8_t g_data[8192];

class Stub {
 public:
  Stub() {
    code_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  }
  ~Stub() { VirtualFree(code_, 0, MEM_RELEASE); }
  Stub(const Stub&) = delete;
  Stub& operator=(const Stub&) = delete;

  // Runs the instruction on the processor with g_state, and leaves the
  // result there. Gives the instruction's address in the stub. With
  // ownStack, ESP stays the thread's own (an exception needs room on it).
  uint8_t* Run(const std::vector<uint8_t>& instruction, bool ownStack = false) {
    at_ = 0;
    Byte(0x60);                                      // pushal
    Byte(0x89).Byte(0x25).Address(&g_state.savedEsp);  // mov %esp, savedEsp
    Byte(0xDD).Byte(0x25).Address(g_state.fpu);         // frstor fpu
    Byte(0xFF).Byte(0x35).Address(&g_state.eflags);     // push eflags
    Byte(0x9D);                                      // popfl
    // mov gpr[r], %r for every register; ESP last.
    static const uint8_t kOrder[8] = {0, 1, 2, 3, 5, 6, 7, 4};
    for (uint8_t r : kOrder) {
      if (r != 4 || !ownStack) Byte(0x8B).Byte(static_cast<uint8_t>(0x05 | r << 3)).Address(&g_state.gpr[r]);
    }
    uint8_t* const instructionAt = code_ + at_;
    for (uint8_t byte : instruction) Byte(byte);
    for (uint8_t r : kOrder) Byte(0x89).Byte(static_cast<uint8_t>(0x05 | r << 3)).Address(&g_state.gpr[r]);
    Byte(0x9C);                                       // pushfl
    Byte(0x8F).Byte(0x05).Address(&g_state.eflags);      // pop eflags
    Byte(0xDD).Byte(0x35).Address(g_state.fpu);          // fnsave fpu
    Byte(0x8B).Byte(0x25).Address(&g_state.savedEsp);    // mov savedEsp, %esp
    Byte(0x61);                                       // popal
    Byte(0xC3);                                       // ret
    FlushInstructionCache(GetCurrentProcess(), code_, at_);
    reinterpret_cast<void (*)()>(reinterpret_cast<void*>(code_))();
    return instructionAt;
  }

 private:
  Stub& Byte(uint8_t byte) {
    code_[at_++] = byte;
    return *this;
  }
  Stub& Address(const void* address) {
    const uint32_t value = reinterpret_cast<uint32_t>(address);
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  uint8_t* code_;
  uint32_t at_ = 0;
};

// An FPU state for the stub: every exception masked, TOP at 3, registers
// holding 1.5, 2.5, ... except where the case says.
void InitialFpu(uint8_t* fpu) {
  std::memset(fpu, 0, 108);
  fpu[0] = 0x7F;
  fpu[1] = 0x03;
  fpu[5] = 3 << 3;  // TOP 3
  for (int r = 0; r < 8; ++r) {
    uint8_t* value = fpu + 28 + 10 * r;
    value[7] = static_cast<uint8_t>(0xC0 + r);
    value[8] = 0xFF;
    value[9] = 0x3F;
  }
}

void ToContext(const State& state, uint8_t* eip, CONTEXT& context) {
  std::memset(&context, 0, sizeof context);
  context.ContextFlags = CONTEXT_FULL | CONTEXT_FLOATING_POINT;
  context.Eax = state.gpr[0];
  context.Ecx = state.gpr[1];
  context.Edx = state.gpr[2];
  context.Ebx = state.gpr[3];
  context.Esp = state.gpr[4];
  context.Ebp = state.gpr[5];
  context.Esi = state.gpr[6];
  context.Edi = state.gpr[7];
  context.EFlags = state.eflags;
  context.Eip = reinterpret_cast<DWORD>(eip);
  uint16_t word;
  std::memcpy(&word, state.fpu + 0, 2);
  context.FloatSave.ControlWord = 0xFFFF0000u | word;
  std::memcpy(&word, state.fpu + 4, 2);
  context.FloatSave.StatusWord = 0xFFFF0000u | word;
  std::memcpy(&word, state.fpu + 8, 2);
  context.FloatSave.TagWord = 0xFFFF0000u | word;
  std::memcpy(context.FloatSave.RegisterArea, state.fpu + 28, 80);
  WORD fs;
  asm("movw %%fs, %0" : "=r"(fs));
  context.SegFs = fs;
}

struct Case {
  std::string name;
  std::vector<uint8_t> bytes;
  uint32_t gpr[8];
  uint32_t eflags;
  bool fpu;
};

// Runs a case both ways and compares the registers, flags and FPU state.
void RunBothWays(Stub& stub, const Case& c) {
  SCOPED_TRACE(c.name);
  for (size_t i = 0; i < sizeof g_data; ++i) g_data[i] = static_cast<uint8_t>(i * 7 + 3);
  std::memcpy(g_state.gpr, c.gpr, sizeof g_state.gpr);
  g_state.eflags = c.eflags;
  InitialFpu(g_state.fpu);
  // Both runs start from the FPU state as the processor keeps it.
  stub.Run({});
  std::memcpy(g_state.gpr, c.gpr, sizeof g_state.gpr);
  g_state.eflags = c.eflags;
  State before = g_state;
  uint8_t* const eip = stub.Run(c.bytes);
  const State real = g_state;

  // The same bytes through the filter, in the stub as the processor saw them.
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ILLEGAL_INSTRUCTION;
  record.ExceptionAddress = eip;
  CONTEXT context;
  ToContext(before, eip, context);
  EXCEPTION_POINTERS pointers{&record, &context};
  ASSERT_EQ(suite_test::OldProcessorFilter(&pointers), EXCEPTION_CONTINUE_EXECUTION);
  EXPECT_EQ(context.Eip, reinterpret_cast<DWORD>(eip) + c.bytes.size());
  const DWORD got[8] = {context.Eax, context.Ecx, context.Edx, context.Ebx,
                        context.Esp, context.Ebp, context.Esi, context.Edi};
  for (int r = 0; r < 8; ++r) EXPECT_EQ(got[r], real.gpr[r]) << "register " << r;
  EXPECT_EQ(context.EFlags & 0x8D5,
            x87_flags::AsTheManualHasThem(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), real.eflags) & 0x8D5);
  if (c.fpu) {
    uint16_t word;
    std::memcpy(&word, real.fpu + 4, 2);
    EXPECT_EQ(context.FloatSave.StatusWord, 0xFFFF0000u | word);
    std::memcpy(&word, real.fpu + 8, 2);
    EXPECT_EQ(context.FloatSave.TagWord, 0xFFFF0000u | word);
    EXPECT_EQ(0, std::memcmp(context.FloatSave.RegisterArea, real.fpu + 28, 80));
  }
}

constexpr uint32_t kZf = 0x40;
uint32_t DataAt(uint32_t offset) { return reinterpret_cast<uint32_t>(g_data) + offset; }

// A case of cmovcc with this ModRM (and SIB, displacement) form: the base
// register points into g_data, the index holds a small number, so that the
// operand is in g_data whatever the form.
Case MemoryForm(uint8_t prefix, uint8_t condition, uint8_t mod, uint8_t rm, int sib) {
  Case c{};
  c.eflags = 0x202 | kZf;
  for (int r = 0; r < 8; ++r) c.gpr[r] = 0x01010101u * static_cast<uint32_t>(r + 1);
  uint8_t reg = static_cast<uint8_t>((rm + 1 + mod) & 7);
  if (reg == 4) reg = 5;  // never ESP: the stub's own pushes need it
  if (prefix != 0) c.bytes.push_back(prefix);
  c.bytes.push_back(0x0F);
  c.bytes.push_back(static_cast<uint8_t>(0x40 + condition));
  c.bytes.push_back(static_cast<uint8_t>(mod << 6 | reg << 3 | rm));
  uint32_t displacement = mod == 1 ? 0xFFFFFFF8u : 0x100u;
  int base = rm, index = -1, scale = 1;
  bool noBase = rm == 5 && mod == 0;
  if (rm == 4) {
    c.bytes.push_back(static_cast<uint8_t>(sib));
    scale = 1 << (sib >> 6);
    index = (sib >> 3) & 7;
    if (index == 4) index = -1;
    base = sib & 7;
    noBase = base == 5 && mod == 0;
  }
  // ESP points into g_data always, so that the stub's pushes land there.
  c.gpr[4] = DataAt(6144);
  if (index >= 0) c.gpr[index] = 3;
  if (!noBase) {
    if (index == base) {
      c.gpr[base] = DataAt(2048) / static_cast<uint32_t>(1 + scale);
    } else {
      c.gpr[base] = DataAt(2048);
    }
  }
  if (noBase) displacement = DataAt(1024) - (index >= 0 ? 3u * static_cast<uint32_t>(scale) : 0u);
  if (noBase || mod == 2) {
    for (int i = 0; i < 4; ++i) c.bytes.push_back(static_cast<uint8_t>(displacement >> (8 * i)));
  } else if (mod == 1) {
    c.bytes.push_back(static_cast<uint8_t>(displacement));
  }
  char name[96];
  wsprintfA(name, "prefix %02X, cmov condition %u, mod %u, rm %u, sib %02X", prefix, condition, mod, rm,
            rm == 4 ? sib : 0);
  c.name = name;
  return c;
}

TEST(OldProcessorFilter, EveryMemoryFormAsTheProcessor) {
  Stub stub;
  for (uint8_t prefix : {uint8_t{0x00}, uint8_t{0x66}}) {
    for (uint8_t condition : {uint8_t{0x4}, uint8_t{0x5}}) {  // cmove, which holds; cmovne, which does not
      for (uint8_t mod = 0; mod < 3; ++mod) {
        for (uint8_t rm = 0; rm < 8; ++rm) {
          for (int sib = 0; sib < (rm == 4 ? 256 : 1); ++sib) {
            RunBothWays(stub, MemoryForm(prefix, condition, mod, rm, sib));
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

TEST(OldProcessorFilter, SegmentPrefixesAsTheProcessor) {
  Stub stub;
  // ES, CS, SS and DS on a base, and on EBP (whose default is SS).
  for (uint8_t prefix : {uint8_t{0x26}, uint8_t{0x2E}, uint8_t{0x36}, uint8_t{0x3E}}) {
    RunBothWays(stub, MemoryForm(prefix, 0x4, 1, 0, 0));
    RunBothWays(stub, MemoryForm(prefix, 0x4, 1, 5, 0));
  }
  // FS: the thread's own block, at 0x18 its address, with and without 66.
  Case fs{};
  fs.name = "cmove %fs:0x18,%eax";
  fs.bytes = {0x64, 0x0F, 0x44, 0x05, 0x18, 0x00, 0x00, 0x00};
  fs.gpr[4] = DataAt(6144);
  fs.eflags = 0x202 | kZf;
  RunBothWays(stub, fs);
  fs.name = "cmove %fs:0x4(%ecx),%dx";
  fs.bytes = {0x66, 0x64, 0x0F, 0x44, 0x51, 0x04};
  fs.gpr[1] = 0x14;
  RunBothWays(stub, fs);
}

TEST(OldProcessorFilter, RegisterFormsFpuAndNopsAsTheProcessor) {
  Stub stub;
  Case c{};
  c.gpr[4] = DataAt(6144);
  c.eflags = 0x202 | 0x01;  // CF
  for (uint8_t cc = 0; cc < 16; ++cc) {
    for (uint8_t modrm = 0xC0; modrm != 0; ++modrm) {
      const uint8_t reg = static_cast<uint8_t>((modrm >> 3) & 7), rm = static_cast<uint8_t>(modrm & 7);
      if (reg == 4 || rm == 4 || (modrm & 0x3) != (cc & 0x3)) continue;
      for (int r = 0; r < 8; ++r) {
        if (r != 4) c.gpr[r] = 0x10203040u * static_cast<uint32_t>(r + 1);
      }
      c.bytes = {0x0F, static_cast<uint8_t>(0x40 + cc), modrm};
      c.name = "cmov register form " + std::to_string(cc) + " " + std::to_string(modrm);
      RunBothWays(stub, c);
    }
  }
  struct Bytes {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t eflags;
  };
  const Bytes kOthers[] = {
      {"fcmovb %st(2),%st", {0xDA, 0xC2}, 0x203},
      {"fcmovnbe %st(7),%st", {0xDB, 0xD7}, 0x202},
      {"fcomi %st(3),%st", {0xDB, 0xF3}, 0x202},
      {"fucomip %st(1),%st", {0xDF, 0xE9}, 0xAD7},
      {"fcomip %st(6),%st", {0xDF, 0xF6}, 0x202},
      {"nopl 0x0(%eax)", {0x0F, 0x1F, 0x40, 0x00}, 0x202},
      {"nopw %cs:0x0(%eax,%eax,1)", {0x66, 0x2E, 0x0F, 0x1F, 0x84, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x202},
      {"hint nop 0F 19 /0", {0x0F, 0x19, 0xC0}, 0x202},
      {"hint nop 0F 1E (%ecx)", {0x0F, 0x1E, 0x01}, 0x202},
  };
  for (const Bytes& other : kOthers) {
    c.name = other.name;
    c.bytes = other.bytes;
    c.eflags = other.eflags;
    c.fpu = true;
    RunBothWays(stub, c);
  }
}

// Where the next illegal instruction is expected, and the bytes that
// ExpectedThenRewritten puts there before the filter sees it.
uint8_t* g_rewriteAt = nullptr;
std::vector<uint8_t> g_rewriteTo;
bool g_rewritten = false;

// A vectored handler, which Windows calls before the filter: it turns the
// ud2 into the instruction, and lets the exception go on.
LONG WINAPI ExpectedThenRewritten(EXCEPTION_POINTERS* exception) {
  if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ILLEGAL_INSTRUCTION &&
      exception->ExceptionRecord->ExceptionAddress == g_rewriteAt && !g_rewritten) {
    for (size_t i = 0; i < g_rewriteTo.size(); ++i) g_rewriteAt[i] = g_rewriteTo[i];
    FlushInstructionCache(GetCurrentProcess(), g_rewriteAt, g_rewriteTo.size());
    g_rewritten = true;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// A real illegal-instruction exception, raised by ud2, whose bytes a
// vectored handler turns into the instruction before the filter reads
// them: the system's own dispatch reaches the filter (past the C runtime's
// filter), and the thread goes on behind the instruction with the registers,
// flags and FPU state that the filter left in the context, as after the
// processor's own run of it.
TEST(OldProcessorFilter, ARealExceptionGoesOnWithTheFiltersContext) {
  using AddHandlerFunction = PVOID(WINAPI*)(ULONG, PVECTORED_EXCEPTION_HANDLER);
  using RemoveHandlerFunction = ULONG(WINAPI*)(PVOID);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  const auto add = reinterpret_cast<AddHandlerFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "AddVectoredExceptionHandler")));
  const auto remove = reinterpret_cast<RemoveHandlerFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "RemoveVectoredExceptionHandler")));
  if (add == nullptr || remove == nullptr) GTEST_SKIP() << "no vectored exception handlers before Windows XP";

  struct Real {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t eflags;
  };
  const Real kCases[] = {
      {"cmovbe %ecx,%eax", {0x0F, 0x46, 0xC1}, 0x203},
      {"cmovl 0x10(%esi),%dx", {0x66, 0x0F, 0x4C, 0x56, 0x10}, 0xA02},
      {"fcmovne %st(3),%st", {0xDB, 0xCB}, 0x202},
      {"fucomip %st(1),%st", {0xDF, 0xE9}, 0xAD7},
      {"nopw 0x0(%eax,%eax,1)", {0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00}, 0x202},
  };
  Stub stub;
  const PVOID handler = add(1, ExpectedThenRewritten);
  ASSERT_NE(handler, nullptr);
  const LONG carriedBefore = suite_test::OldProcessorInstructionsCarriedOut();
  for (const Real& c : kCases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < sizeof g_data; ++i) g_data[i] = static_cast<uint8_t>(i * 5 + 1);
    const uint32_t gpr[8] = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0, 0x66666666, DataAt(512), 0x88888888};
    InitialFpu(g_state.fpu);
    std::memcpy(g_state.gpr, gpr, sizeof gpr);
    g_state.eflags = c.eflags;
    stub.Run(c.bytes, true);
    const State real = g_state;

    // ud2, then NOPs up to the instruction's length.
    std::vector<uint8_t> illegal = c.bytes;
    illegal[0] = 0x0F;
    illegal[1] = 0x0B;
    for (size_t i = 2; i < illegal.size(); ++i) illegal[i] = 0x90;
    InitialFpu(g_state.fpu);
    std::memcpy(g_state.gpr, gpr, sizeof gpr);
    g_state.eflags = c.eflags;
    g_rewriteTo = c.bytes;
    g_rewritten = false;
    // Where the stub puts the instruction: the same place on every run.
    g_rewriteAt = stub.Run(std::vector<uint8_t>(c.bytes.size(), 0x90), true);
    std::memcpy(g_state.gpr, gpr, sizeof gpr);
    g_state.eflags = c.eflags;
    InitialFpu(g_state.fpu);
    stub.Run(illegal, true);
    EXPECT_TRUE(g_rewritten) << "no illegal-instruction exception at the ud2";
    for (int r = 0; r < 8; ++r) {
      if (r == 4) continue;
      EXPECT_EQ(g_state.gpr[r], real.gpr[r]) << "register " << r;
    }
    EXPECT_EQ(g_state.eflags & 0x8D5,
              x87_flags::AsTheManualHasThem(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), real.eflags) &
                  0x8D5);
    EXPECT_EQ(0, std::memcmp(g_state.fpu + 4, real.fpu + 4, 2)) << "status word";
    EXPECT_EQ(0, std::memcmp(g_state.fpu + 8, real.fpu + 8, 2)) << "tag word";
    EXPECT_EQ(0, std::memcmp(g_state.fpu + 28, real.fpu + 28, 80)) << "registers";
  }
  remove(handler);
  EXPECT_EQ(suite_test::OldProcessorInstructionsCarriedOut() - carriedBefore,
            static_cast<LONG>(sizeof kCases / sizeof kCases[0]));
}

LONG WINAPI CountingFilter(EXCEPTION_POINTERS*) {
  return 0x1234;
}

// The C runtime's start-up set its filter through this program's own entry:
// the process's filter is still ours, and what is not ours goes to the
// program's.
TEST(OldProcessorFilter, StaysTheProcessFilterAndPassesTheRestOn) {
  using SetFilterFunction = LPTOP_LEVEL_EXCEPTION_FILTER(WINAPI*)(LPTOP_LEVEL_EXCEPTION_FILTER);
  const SetFilterFunction real = reinterpret_cast<SetFilterFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetUnhandledExceptionFilter")));
  ASSERT_NE(real, nullptr);
  const LPTOP_LEVEL_EXCEPTION_FILTER process = real(nullptr);
  real(process);
  EXPECT_EQ(process, &suite_test::OldProcessorFilter);
  // On NT (and Wine at any release), already before the C runtime's TLS
  // callbacks.
  if (rig::OnWine() || (GetVersion() & 0x80000000u) == 0) {
    EXPECT_TRUE(suite_test::OldProcessorFilterInstalledAtAttach());
  }

  const LPTOP_LEVEL_EXCEPTION_FILTER runtime = SetUnhandledExceptionFilter(CountingFilter);
  EXPECT_NE(runtime, nullptr) << "the C runtime's start-up set no filter";
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};
  EXPECT_EQ(suite_test::OldProcessorFilter(&pointers), 0x1234);
  EXPECT_EQ(SetUnhandledExceptionFilter(runtime), &CountingFilter);
  EXPECT_EQ(real(nullptr), &suite_test::OldProcessorFilter);
  real(&suite_test::OldProcessorFilter);
}

// An instruction that no processor has (ud2) ends a test program at once,
// with one line that names it, and the illegal-instruction status; also
// with the error mode the entry set, no box waits.
TEST(OldProcessorFilter, AnUnknownInstructionEndsTheProgramWithALine) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  while (length > 0 && path[length - 1] != '\\') --length;
  path[length] = '\0';
  rig::Child child;
  ASSERT_TRUE(child.Start(std::string(path) + "illegal_instruction.exe", "", true));
  ASSERT_TRUE(child.Wait(60000));
  const std::string output = child.Output();
  const DWORD code = child.ExitCode();

  EXPECT_EQ(code, static_cast<DWORD>(EXCEPTION_ILLEGAL_INSTRUCTION)) << output;
  // "illegal instruction at 0x00401234, bytes 0F 0B 90 ...: not an instruction ..."
  const size_t at = output.find("illegal instruction at 0x");
  ASSERT_NE(at, std::string::npos) << output;
  EXPECT_NE(output.find(", bytes 0F 0B", at), std::string::npos) << output;
  EXPECT_NE(output.find("not an instruction this program carries out", at), std::string::npos) << output;
  // The address is the one the helper says it put ud2 at.
  const size_t said = output.find("ud2 at 0x");
  ASSERT_NE(said, std::string::npos) << output;
  EXPECT_EQ(output.substr(said + 7, 10), output.substr(at + 23, 10)) << output;
  // Only the one line after the helper's own: no crash report of Wine's.
  EXPECT_EQ(output.find("Unhandled exception"), std::string::npos) << output;
}

}  // namespace
