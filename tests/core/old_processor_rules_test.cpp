// The Pentium Pro's instructions as old_processor_rules.cpp carries them
// out, compared with the processor's own: every condition of CMOVcc and
// FCMOVcc for every combination of the flags it reads, both operand sizes,
// and the FCOMI family over ordered, equal, unordered, infinite, denormal
// and empty operands, with EFLAGS, the status and tag words and the
// registers compared after each. The memory forms are compared on the
// processor in tests/kit/old_processor_test.cpp (32-bit code only); here
// the decoder's reading of them is held to the encodings' definition.
#include "old_processor_rules.h"
#include "x87_flags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using old_processor::Fpu;
using old_processor::Machine;

#if defined(__x86_64__)
// Below the red zone, then the flags.
#define SET_FLAGS(operand) "lea -128(%%rsp), %%rsp\n\tpush %q" operand "\n\tpopfq\n\t"
#define GET_FLAGS(operand) "pushfq\n\tpop %q" operand "\n\tlea 128(%%rsp), %%rsp\n\t"
#define RESTORE_STACK "\n\tlea 128(%%rsp), %%rsp"
#else
#define SET_FLAGS(operand) "push %" operand "\n\tpopfl\n\t"
#define GET_FLAGS(operand) "pushfl\n\tpop %" operand "\n\t"
#define RESTORE_STACK ""
#endif

// The processor's CMOVcc, 32 and 16 bits, of from into to under flags.
#define REAL_CMOV(cc)                                                                                 \
  uint32_t RealCmov32_##cc(uint32_t flags, uint32_t to, uint32_t from) {                            \
    asm volatile(SET_FLAGS("1") "cmov" #cc "l %2, %0" RESTORE_STACK : "+r"(to) : "r"(flags), "r"(from) : "cc"); \
    return to;                                                                                     \
  }                                                                                                \
  uint32_t RealCmov16_##cc(uint32_t flags, uint32_t to, uint32_t from) {                            \
    asm volatile(SET_FLAGS("1") "cmov" #cc "w %w2, %w0" RESTORE_STACK : "+r"(to) : "r"(flags), "r"(from) : "cc"); \
    return to;                                                                                     \
  }
REAL_CMOV(o) REAL_CMOV(no) REAL_CMOV(b) REAL_CMOV(ae) REAL_CMOV(e) REAL_CMOV(ne) REAL_CMOV(be) REAL_CMOV(a)
REAL_CMOV(s) REAL_CMOV(ns) REAL_CMOV(p) REAL_CMOV(np) REAL_CMOV(l) REAL_CMOV(ge) REAL_CMOV(le) REAL_CMOV(g)

using RealCmov = uint32_t (*)(uint32_t, uint32_t, uint32_t);
// In the conditions' order (0F 40 to 0F 4F).
const RealCmov kRealCmov32[16] = {RealCmov32_o, RealCmov32_no, RealCmov32_b,  RealCmov32_ae,
                                  RealCmov32_e, RealCmov32_ne, RealCmov32_be, RealCmov32_a,
                                  RealCmov32_s, RealCmov32_ns, RealCmov32_p,  RealCmov32_np,
                                  RealCmov32_l, RealCmov32_ge, RealCmov32_le, RealCmov32_g};
const RealCmov kRealCmov16[16] = {RealCmov16_o, RealCmov16_no, RealCmov16_b,  RealCmov16_ae,
                                  RealCmov16_e, RealCmov16_ne, RealCmov16_be, RealCmov16_a,
                                  RealCmov16_s, RealCmov16_ns, RealCmov16_p,  RealCmov16_np,
                                  RealCmov16_l, RealCmov16_ge, RealCmov16_le, RealCmov16_g};

// Every combination of the five flags that conditions read.
uint32_t FlagsOf(unsigned combination) {
  static const uint32_t kBits[5] = {old_processor::kCarry, old_processor::kParity, old_processor::kZero,
                                    old_processor::kSign, old_processor::kOverflow};
  uint32_t flags = 0x202;  // the reserved bit and IF, as a user thread has them
  for (unsigned bit = 0; bit < 5; ++bit) {
    if (combination & (1u << bit)) flags |= kBits[bit];
  }
  return flags;
}

// A machine whose memory is a small buffer at address kCode.
constexpr uint32_t kCode = 0x1000;
struct Program {
  uint8_t bytes[32];
  uint32_t count;
};

bool ReadProgram(void* owner, uint32_t address, void* to, uint32_t size) {
  const Program& program = *static_cast<const Program*>(owner);
  if (address < kCode || address - kCode + size > program.count) return false;
  std::memcpy(to, program.bytes + (address - kCode), size);
  return true;
}

Machine MachineRunning(Program& program) {
  Machine machine{};
  machine.eip = kCode;
  machine.read = ReadProgram;
  machine.owner = &program;
  machine.segmentsKnown = 0x3F;
  machine.fpu.control = 0x37F;
  machine.fpu.tag = 0xFFFF;
  return machine;
}

TEST(OldProcessorCmov, EveryConditionAndSizeAsTheProcessor) {
  for (unsigned cc = 0; cc < 16; ++cc) {
    for (unsigned combination = 0; combination < 32; ++combination) {
      for (int size : {4, 2}) {
        SCOPED_TRACE(testing::Message() << "condition " << cc << ", flags combination " << combination << ", size "
                                        << size);
        const uint32_t flags = FlagsOf(combination);
        const uint32_t to = 0x11112222u, from = 0x33334444u;
        const uint32_t want = (size == 4 ? kRealCmov32 : kRealCmov16)[cc](flags, to, from);
        // cmovcc %ecx, %eax (66: %cx, %ax).
        Program program{};
        if (size == 2) program.bytes[program.count++] = 0x66;
        program.bytes[program.count++] = 0x0F;
        program.bytes[program.count++] = static_cast<uint8_t>(0x40 + cc);
        program.bytes[program.count++] = 0xC1;
        Machine machine = MachineRunning(program);
        machine.eflags = flags;
        machine.gpr[old_processor::kEax] = to;
        machine.gpr[old_processor::kEcx] = from;
        const old_processor::Result result = old_processor::CarryOut(machine);
        ASSERT_EQ(result.outcome, old_processor::Outcome::kDone);
        EXPECT_EQ(machine.gpr[old_processor::kEax], want);
        EXPECT_EQ(machine.gpr[old_processor::kEcx], from);
        EXPECT_EQ(machine.eflags, flags);
        EXPECT_EQ(machine.eip, kCode + program.count);
      }
    }
  }
}

// The FPU's state as FNSAVE writes it in 32-bit form (108 bytes).
struct SavedFpu {
  uint8_t bytes[108];
};

SavedFpu Save(const Fpu& fpu) {
  SavedFpu saved{};
  std::memcpy(saved.bytes + 0, &fpu.control, 2);
  std::memcpy(saved.bytes + 4, &fpu.status, 2);
  std::memcpy(saved.bytes + 8, &fpu.tag, 2);
  std::memcpy(saved.bytes + 28, fpu.st, sizeof fpu.st);
  return saved;
}

Fpu Load(const SavedFpu& saved) {
  Fpu fpu{};
  std::memcpy(&fpu.control, saved.bytes + 0, 2);
  std::memcpy(&fpu.status, saved.bytes + 4, 2);
  std::memcpy(&fpu.tag, saved.bytes + 8, 2);
  std::memcpy(fpu.st, saved.bytes + 28, sizeof fpu.st);
  return fpu;
}

// Runs one FPU instruction (text) on the processor with that state and
// those flags, and gives both back as the processor left them. Only
// instructions that do not wait touch the FPU after it, so an unmasked
// exception stays pending in the status word.
#define REAL_FPU(name, text)                                                                              \
  void name(SavedFpu& fpu, uint32_t& flags) {                                                             \
    asm volatile("frstor %0\n\t" SET_FLAGS("1") text "\n\t" GET_FLAGS("1") "fnsave %0\n\tfninit"         \
                 : "+m"(fpu), "+r"(flags)                                                                 \
                 :                                                                                        \
                 : "cc", "memory");                                                                       \
  }
REAL_FPU(RealFcmovb, "fcmovb %%st(1), %%st")
REAL_FPU(RealFcmovnb, "fcmovnb %%st(1), %%st")
REAL_FPU(RealFcmove, "fcmove %%st(1), %%st")
REAL_FPU(RealFcmovne, "fcmovne %%st(1), %%st")
REAL_FPU(RealFcmovbe, "fcmovbe %%st(1), %%st")
REAL_FPU(RealFcmovnbe, "fcmovnbe %%st(1), %%st")
REAL_FPU(RealFcmovu, "fcmovu %%st(1), %%st")
REAL_FPU(RealFcmovnu, "fcmovnu %%st(1), %%st")
REAL_FPU(RealFcomi1, "fcomi %%st(1), %%st")
REAL_FPU(RealFcomi5, "fcomi %%st(5), %%st")
REAL_FPU(RealFucomi1, "fucomi %%st(1), %%st")
REAL_FPU(RealFcomip1, "fcomip %%st(1), %%st")
REAL_FPU(RealFucomip1, "fucomip %%st(1), %%st")
REAL_FPU(RealFucomip0, "fucomip %%st(0), %%st")
REAL_FPU(RealNothing, "")

using RealFpu = void (*)(SavedFpu&, uint32_t&);

// Through the processor's FRSTOR and FNSAVE: the tag word that it keeps for
// these registers.
Fpu AsTheProcessorKeepsIt(const Fpu& fpu) {
  SavedFpu saved = Save(fpu);
  uint32_t flags = 0x202;
  RealNothing(saved, flags);
  return Load(saved);
}

// 80-bit values: sign and exponent, then the significand.
struct Extended {
  const char* name;
  uint16_t signAndExponent;
  uint64_t significand;
};

const Extended kValues[] = {
    {"1", 0x3FFF, 0x8000000000000000ull},
    {"2", 0x4000, 0x8000000000000000ull},
    {"-1", 0xBFFF, 0x8000000000000000ull},
    {"+0", 0x0000, 0},
    {"-0", 0x8000, 0},
    {"+inf", 0x7FFF, 0x8000000000000000ull},
    {"-inf", 0xFFFF, 0x8000000000000000ull},
    {"quiet NaN", 0x7FFF, 0xC000000000000001ull},
    {"signalling NaN", 0x7FFF, 0x8000000000000001ull},
    {"denormal", 0x0000, 0x0000000000000001ull},
    {"largest", 0x7FFE, 0xFFFFFFFFFFFFFFFFull},
};

void Put(uint8_t* to, const Extended& value) {
  for (int i = 0; i < 8; ++i) to[i] = static_cast<uint8_t>(value.significand >> (8 * i));
  to[8] = static_cast<uint8_t>(value.signAndExponent);
  to[9] = static_cast<uint8_t>(value.signAndExponent >> 8);
}

// A stack with its top at physical register 3: ST(0) and ST(i) as given
// (or empty), every other register holding a value of its own.
Fpu StackWith(const Extended& st0, const Extended& sti, uint8_t i, bool emptyI, uint16_t control) {
  Fpu fpu{};
  fpu.control = control;
  fpu.status = 3 << 11;
  fpu.tag = 0;
  for (uint8_t r = 0; r < 8; ++r) Put(fpu.st[r], kValues[(r + 4) % 11]);
  Put(fpu.st[i], sti);
  Put(fpu.st[0], st0);
  if (emptyI) fpu.tag = static_cast<uint16_t>(3u << (2 * ((3 + i) & 7)));
  return AsTheProcessorKeepsIt(fpu);
}

void ExpectSameFpu(const Fpu& got, const Fpu& want) {
  EXPECT_EQ(got.control, want.control);
  EXPECT_EQ(got.status, want.status) << std::hex << "got 0x" << got.status << ", want 0x" << want.status;
  EXPECT_EQ(got.tag, want.tag) << std::hex << "got 0x" << got.tag << ", want 0x" << want.tag;
  for (int r = 0; r < 8; ++r) EXPECT_EQ(0, std::memcmp(got.st[r], want.st[r], 10)) << "ST(" << r << ")";
}

// Carries the instruction out on the state and compares it with the
// processor's run of the same state.
void Compare(const uint8_t* bytes, uint32_t count, RealFpu real, const Fpu& before, uint32_t flags) {
  SavedFpu saved = Save(before);
  uint32_t wantFlags = flags;
  real(saved, wantFlags);
  wantFlags = x87_flags::AsTheManualHasThem(bytes, count, wantFlags);
  const Fpu want = Load(saved);

  Program program{};
  std::memcpy(program.bytes, bytes, count);
  program.count = count;
  Machine machine = MachineRunning(program);
  machine.fpu = before;
  machine.eflags = flags;
  const old_processor::Result result = old_processor::CarryOut(machine);
  ASSERT_EQ(result.outcome, old_processor::Outcome::kDone);
  EXPECT_EQ(machine.eip, kCode + count);
  // The arithmetic flags; the rest of EFLAGS is the same either way.
  EXPECT_EQ(machine.eflags & 0x8D5, wantFlags & 0x8D5) << std::hex << "got 0x" << machine.eflags << ", want 0x"
                                                        << wantFlags;
  ExpectSameFpu(machine.fpu, want);
}

struct FcmovCase {
  uint8_t bytes[2];
  RealFpu real;
};
// fcmovcc %st(1), %st
const FcmovCase kFcmovCases[] = {
    {{0xDA, 0xC1}, RealFcmovb},  {{0xDB, 0xC1}, RealFcmovnb},  {{0xDA, 0xC9}, RealFcmove},
    {{0xDB, 0xC9}, RealFcmovne}, {{0xDA, 0xD1}, RealFcmovbe}, {{0xDB, 0xD1}, RealFcmovnbe},
    {{0xDA, 0xD9}, RealFcmovu},  {{0xDB, 0xD9}, RealFcmovnu},
};

// FCMOVcc over every combination of the flags, with ST(1) holding a value
// or (stackFault) empty, under that control word.
void CompareFcmov(bool stackFault, uint16_t control) {
  for (const FcmovCase& c : kFcmovCases) {
    for (unsigned combination = 0; combination < 32; ++combination) {
      SCOPED_TRACE(testing::Message() << "bytes " << std::hex << int{c.bytes[0]} << " " << int{c.bytes[1]}
                                      << ", control 0x" << control << std::dec << ", flags combination "
                                      << combination << (stackFault ? ", ST(1) empty" : ""));
      const Fpu before = StackWith(kValues[0], kValues[8], 1, stackFault, control);
      Compare(c.bytes, 2, c.real, before, FlagsOf(combination));
    }
  }
}

struct FcomiForm {
  const char* name;
  uint8_t bytes[2];
  uint8_t i;
  RealFpu real;
};
const FcomiForm kFcomiForms[] = {
    {"fcomi %st(1)", {0xDB, 0xF1}, 1, RealFcomi1},     {"fcomi %st(5)", {0xDB, 0xF5}, 5, RealFcomi5},
    {"fucomi %st(1)", {0xDB, 0xE9}, 1, RealFucomi1},   {"fcomip %st(1)", {0xDF, 0xF1}, 1, RealFcomip1},
    {"fucomip %st(1)", {0xDF, 0xE9}, 1, RealFucomip1}, {"fucomip %st(0)", {0xDF, 0xE8}, 0, RealFucomip0},
};

// The FCOMI family over every pair of the values, under that control word.
void CompareFcomi(uint16_t control) {
  // Whatever the flags were before: FCOMI sets or clears each of its six.
  const uint32_t kFlagsBefore[] = {0x202, 0x202 | 0x8D5};
  for (const FcomiForm& form : kFcomiForms) {
    for (const Extended& a : kValues) {
      for (const Extended& b : kValues) {
        for (uint32_t flags : kFlagsBefore) {
          SCOPED_TRACE(testing::Message() << form.name << ": " << a.name << " with " << b.name << ", control 0x"
                                          << std::hex << control << ", flags 0x" << flags);
          Compare(form.bytes, 2, form.real, StackWith(a, b, form.i, false, control), flags);
        }
      }
    }
  }
}

TEST(OldProcessorFcmov, EveryConditionAsTheProcessor) { CompareFcmov(false, 0x37F); }

TEST(OldProcessorFcomi, EveryOrderNanAndInfinityAsTheProcessor) { CompareFcomi(0x37F); }

// Why this processor's FPU cannot stand for an x87 in the faults' cases,
// or nothing. Every x87 since the 387 reports a stack fault (FCOMI of an
// empty register: IE and SF) and leaves the stack as it was where an
// unmasked invalid operation stops FCOMIP. An emulator's FPU need not (qemu,
// which runs the tests' 32-bit programs on some machines, does neither).
std::string UnlikeAnX87() {
  SavedFpu saved = Save(StackWith(kValues[0], kValues[1], 1, true, 0x37F));
  uint32_t flags = 0x202;
  RealFcomi1(saved, flags);
  if ((Load(saved).status & 0x41) != 0x41) return "its FCOMI of an empty register reports no stack fault";
  const Fpu before = StackWith(kValues[7], kValues[0], 1, false, 0x37E);
  saved = Save(before);
  RealFcomip1(saved, flags);
  if (((Load(saved).status ^ before.status) & 0x3800) != 0) return "its FCOMIP pops after an unmasked invalid operation";
  return "";
}

// Empty registers, and the invalid operation and denormal operand unmasked.
TEST(OldProcessorFpuFaults, StackFaultsAndUnmaskedExceptionsAsTheProcessor) {
  const std::string unlike = UnlikeAnX87();
  if (!unlike.empty()) GTEST_SKIP() << "this processor's FPU is not an x87's: " << unlike;
  CompareFcmov(true, 0x37F);
  CompareFcmov(true, 0x37E);
  for (uint16_t control : {uint16_t{0x37E}, uint16_t{0x37D}}) CompareFcomi(control);
  for (const FcomiForm& form : kFcomiForms) {
    if (form.i == 0) continue;
    for (uint16_t control : {uint16_t{0x37F}, uint16_t{0x37E}, uint16_t{0x37D}}) {
      SCOPED_TRACE(testing::Message() << form.name << " of an empty register, control 0x" << std::hex << control);
      Compare(form.bytes, 2, form.real, StackWith(kValues[0], kValues[1], form.i, true, control), 0x202);
    }
  }
}

// CompareOnFpu leaves the FPU's own state as it was, registers and all.
TEST(OldProcessorFcomi, TheComparisonLeavesTheFpuAsItWas) {
  const Fpu before = StackWith(kValues[1], kValues[2], 1, false, 0x37F);
  SavedFpu saved = Save(before);
  uint8_t a[10], b[10];
  Put(a, kValues[7]);
  Put(b, kValues[0]);
  uint16_t status = 0;
  asm volatile("frstor %0" : : "m"(saved) : "memory");
  status = old_processor::CompareOnFpu(a, b, false);
  asm volatile("fnsave %0\n\tfninit" : "=m"(saved) : : "memory");
  EXPECT_EQ(status & 0x4501, 0x4501);  // unordered, invalid (a quiet NaN in FCOM)
  ExpectSameFpu(Load(saved), before);
}

// The decoder's reading of each addressing form, prefix and length, against
// the encodings' definition; and what it refuses.
TEST(OldProcessorDecode, AddressingFormsPrefixesAndLengths) {
  struct Case {
    const char* form;
    uint8_t bytes[12];
    uint32_t count;
    uint8_t length;
    uint8_t reg, base, index, scale, segment;
    uint32_t displacement;
    uint8_t operandSize;
  };
  constexpr uint8_t N = old_processor::kNone, D = old_processor::kNoSegment;
  using namespace old_processor;
  const Case kCases[] = {
      // index: form
      /* 0 */ {"cmove (%eax),%edx", {0x0F, 0x44, 0x10}, 3, 3, kEdx, kEax, N, 1, D, 0, 4},
      /* 1 */ {"cmove 0x10(%ebp),%eax", {0x0F, 0x44, 0x45, 0x10}, 4, 4, kEax, kEbp, N, 1, D, 0x10, 4},
      /* 2 */ {"cmove -0x4(%esi),%eax", {0x0F, 0x44, 0x46, 0xFC}, 4, 4, kEax, kEsi, N, 1, D, 0xFFFFFFFC, 4},
      /* 3 */ {"cmove 0x12345678(%edi),%ecx", {0x0F, 0x44, 0x8F, 0x78, 0x56, 0x34, 0x12}, 7, 7, kEcx, kEdi, N, 1, D,
               0x12345678, 4},
      /* 4 */ {"cmove 0x405000,%ebx", {0x0F, 0x44, 0x1D, 0x00, 0x50, 0x40, 0x00}, 7, 7, kEbx, N, N, 1, D, 0x405000, 4},
      /* 5 */ {"cmove (%esp),%eax", {0x0F, 0x44, 0x04, 0x24}, 4, 4, kEax, kEsp, N, 1, D, 0, 4},
      /* 6 */ {"cmove 0x8(%esp),%eax", {0x0F, 0x44, 0x44, 0x24, 0x08}, 5, 5, kEax, kEsp, N, 1, D, 8, 4},
      /* 7 */ {"cmove (%eax,%ecx,4),%edx", {0x0F, 0x44, 0x14, 0x88}, 4, 4, kEdx, kEax, kEcx, 4, D, 0, 4},
      /* 8 */ {"cmove 0x0(,%ecx,8),%edx", {0x0F, 0x44, 0x14, 0xCD, 0, 0, 0, 0}, 8, 8, kEdx, N, kEcx, 8, D, 0, 4},
      /* 9 */ {"cmove 0x20(%ebp,%esi,2),%eax", {0x0F, 0x44, 0x44, 0x75, 0x20}, 5, 5, kEax, kEbp, kEsi, 2, D, 0x20,
               4},
      /* 10 */ {"cmove 0x100(%ebx,%edi,1),%eax", {0x0F, 0x44, 0x84, 0x3B, 0x00, 0x01, 0, 0}, 8, 8, kEax, kEbx, kEdi,
                1, D, 0x100, 4},
      /* 11 */ {"cmove (%eax,%eiz,1) is (%eax)", {0x0F, 0x44, 0x04, 0x20}, 4, 4, kEax, kEax, N, 1, D, 0, 4},
      /* 12 */ {"cmove %fs:0x18,%eax", {0x64, 0x0F, 0x44, 0x05, 0x18, 0, 0, 0}, 8, 8, kEax, N, N, 1, kFs, 0x18, 4},
      /* 13 */ {"cmove %es:(%eax),%cx", {0x26, 0x66, 0x0F, 0x44, 0x08}, 5, 5, kEcx, kEax, N, 1, kEs, 0, 2},
      /* 14 */ {"the last segment prefix counts", {0x64, 0x3E, 0x0F, 0x44, 0x00}, 5, 5, kEax, kEax, N, 1, kDs, 0, 4},
      /* 15 */ {"repz cmove %ecx,%eax", {0xF3, 0x0F, 0x44, 0xC1}, 4, 4, kEax, N, N, 1, D, 0, 4},
      /* 16 */ {"nopl 0x0(%eax)", {0x0F, 0x1F, 0x40, 0x00}, 4, 4, 0, kEax, N, 1, D, 0, 4},
      /* 17 */ {"nopw 0x0(%eax,%eax,1)", {0x66, 0x0F, 0x1F, 0x44, 0x00, 0x00}, 6, 6, 0, kEax, kEax, 1, D, 0, 2},
      /* 18 */ {"nopw %cs:0x0(%eax,%eax,1)", {0x66, 0x2E, 0x0F, 0x1F, 0x84, 0x00, 0, 0, 0, 0}, 10, 10, 0, kEax,
                kEax, 1, kCs, 0, 2},
      /* 19 */ {"hint nop 0F 19 /7 %eax", {0x0F, 0x19, 0xF8}, 3, 3, 7, N, N, 1, D, 0, 4},
      /* 20 */ {"endbr32", {0xF3, 0x0F, 0x1E, 0xFB}, 4, 4, 7, N, N, 1, D, 0, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.form);
    Instruction in;
    ASSERT_TRUE(Decode(c.bytes, c.count, in));
    EXPECT_EQ(in.length, c.length);
    EXPECT_EQ(in.reg, c.reg);
    if (in.memory) {
      EXPECT_EQ(in.base, c.base);
      EXPECT_EQ(in.index, c.index);
      EXPECT_EQ(in.scale, c.scale);
      EXPECT_EQ(in.displacement, c.displacement);
    } else {
      EXPECT_EQ(c.base, N);
    }
    EXPECT_EQ(in.segment, c.segment);
    EXPECT_EQ(in.operandSize, c.operandSize);
    // Cut one byte short, it is no instruction.
    EXPECT_FALSE(Decode(c.bytes, c.count - 1, in));
  }

  struct Refused {
    const char* what;
    uint8_t bytes[4];
    uint32_t count;
  };
  const Refused kRefused[] = {
      {"ud2", {0x0F, 0x0B}, 2},
      {"lock cmove", {0xF0, 0x0F, 0x44, 0xC1}, 4},
      {"16-bit addressing", {0x67, 0x0F, 0x44, 0x00}, 4},
      {"prefetchnta (0F 18)", {0x0F, 0x18, 0x00}, 3},
      {"fcmov's memory row (DA /0 is fiadd)", {0xDA, 0x00}, 2},
      {"fucompp (DA E9)", {0xDA, 0xE9}, 2},
      {"fnclex (DB E2)", {0xDB, 0xE2}, 2},
      {"fnstsw %ax (DF E0)", {0xDF, 0xE0}, 2},
      {"prefixes only", {0x66, 0x66, 0x66, 0x66}, 4},
  };
  for (const Refused& r : kRefused) {
    Instruction in;
    EXPECT_FALSE(Decode(r.bytes, r.count, in)) << r.what;
  }
}

// What CarryOut gives back where it cannot go on: the bytes as far as they
// could be read, and the address its memory operand could not be read at.
TEST(OldProcessorCmov, UnknownAndFaultingInstructionsAreReportedNotCarriedOut) {
  Program program{{0x0F, 0x0B}, 2};
  Machine machine = MachineRunning(program);
  old_processor::Result result = old_processor::CarryOut(machine);
  EXPECT_EQ(result.outcome, old_processor::Outcome::kUnknown);
  EXPECT_EQ(result.byteCount, 2u);
  EXPECT_EQ(result.bytes[1], 0x0B);
  EXPECT_EQ(machine.eip, kCode);

  // cmovne 0x10(%eax),%ecx with the condition false: the processor reads
  // the source all the same, and faults.
  program = Program{{0x0F, 0x45, 0x48, 0x10}, 4};
  machine = MachineRunning(program);
  machine.eflags = 0x202 | old_processor::kZero;
  machine.gpr[old_processor::kEax] = 0x7000;
  machine.gpr[old_processor::kEcx] = 5;
  result = old_processor::CarryOut(machine);
  EXPECT_EQ(result.outcome, old_processor::Outcome::kMemoryFault);
  EXPECT_EQ(result.faultAddress, 0x7010u);
  EXPECT_EQ(machine.gpr[old_processor::kEcx], 5u);
  EXPECT_EQ(machine.eip, kCode);

  // A GS whose base is not known.
  program = Program{{0x65, 0x0F, 0x44, 0x00}, 4};
  machine = MachineRunning(program);
  machine.segmentsKnown &= ~(1u << old_processor::kGs);
  EXPECT_EQ(old_processor::CarryOut(machine).outcome, old_processor::Outcome::kUnknownSegment);
}

}  // namespace
