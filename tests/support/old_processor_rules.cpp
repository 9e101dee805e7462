// Decoding and carrying out the Pentium Pro instructions of the test
// programs' libraries on a saved machine view (old_processor_rules.h). Built
// for the 486 in the test programs: no instruction here may itself need
// what it stands in for, and no compiler helper is called.
#include "old_processor_rules.h"

namespace old_processor {

namespace {

bool IsSegmentPrefix(uint8_t byte, uint8_t& segment) {
  switch (byte) {
    case 0x26: segment = kEs; return true;
    case 0x2E: segment = kCs; return true;
    case 0x36: segment = kSs; return true;
    case 0x3E: segment = kDs; return true;
    case 0x64: segment = kFs; return true;
    case 0x65: segment = kGs; return true;
    default: return false;
  }
}

// The ModRM byte at bytes[at] and what follows it (SIB, displacement), with
// 32-bit addressing. Gives the length of it all, 0 when it runs past count.
uint32_t DecodeModRm(const uint8_t* bytes, uint32_t at, uint32_t count, Instruction& out) {
  if (at >= count) return 0;
  const uint8_t modrm = bytes[at];
  const uint8_t mod = static_cast<uint8_t>(modrm >> 6);
  const uint8_t rm = static_cast<uint8_t>(modrm & 7);
  out.reg = static_cast<uint8_t>((modrm >> 3) & 7);
  out.rm = rm;
  out.memory = mod != 3;
  out.base = kNone;
  out.index = kNone;
  out.scale = 1;
  out.displacementSize = 0;
  out.displacement = 0;
  out.sib = false;
  uint32_t length = 1;
  if (mod == 3) return length;
  if (rm == 4) {
    if (at + length >= count) return 0;
    const uint8_t sib = bytes[at + length];
    ++length;
    out.sib = true;
    out.scale = static_cast<uint8_t>(1u << (sib >> 6));
    const uint8_t index = static_cast<uint8_t>((sib >> 3) & 7);
    if (index != kEsp) out.index = index;
    const uint8_t base = static_cast<uint8_t>(sib & 7);
    if (base == kEbp && mod == 0) {
      out.displacementSize = 4;
    } else {
      out.base = base;
    }
  } else if (rm == kEbp && mod == 0) {
    out.displacementSize = 4;
  } else {
    out.base = rm;
  }
  if (mod == 1) out.displacementSize = 1;
  if (mod == 2) out.displacementSize = 4;
  if (at + length + out.displacementSize > count) return 0;
  if (out.displacementSize == 1) {
    const uint8_t byte = bytes[at + length];
    out.displacement = byte < 0x80 ? byte : 0xFFFFFF00u | byte;
  } else if (out.displacementSize == 4) {
    const uint8_t* d = bytes + at + length;
    out.displacement = static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
                       static_cast<uint32_t>(d[2]) << 16 | static_cast<uint32_t>(d[3]) << 24;
  }
  return length + out.displacementSize;
}

// The FPU's register forms: DA/DB C0-DF (FCMOVcc), DB/DF E8-F7 (FCOMI family).
bool DecodeFpu(uint8_t opcode, uint8_t modrm, Instruction& out) {
  if (modrm < 0xC0) return false;
  out.reg = static_cast<uint8_t>(modrm & 7);
  out.rm = out.reg;
  out.memory = false;
  const uint8_t row = static_cast<uint8_t>((modrm >> 3) & 7);
  if ((opcode == 0xDA || opcode == 0xDB) && row < 4) {
    // B, E, BE, U; DB negates them.
    static const uint8_t kConditions[4] = {0x2, 0x4, 0x6, 0xA};
    out.kind = Kind::kFcmov;
    out.condition = static_cast<uint8_t>(kConditions[row] | (opcode == 0xDB ? 1 : 0));
    return true;
  }
  if ((opcode == 0xDB || opcode == 0xDF) && (row == 5 || row == 6)) {
    out.kind = Kind::kFcomi;
    out.quiet = row == 5;
    out.pop = opcode == 0xDF;
    return true;
  }
  return false;
}

uint8_t TopOf(const Fpu& fpu) { return static_cast<uint8_t>((fpu.status >> 11) & 7); }

uint8_t TagOf(const Fpu& fpu, uint8_t stackIndex) {
  const uint8_t physical = static_cast<uint8_t>((TopOf(fpu) + stackIndex) & 7);
  return static_cast<uint8_t>((fpu.tag >> (2 * physical)) & 3);
}

void SetTag(Fpu& fpu, uint8_t stackIndex, uint8_t tag) {
  const uint8_t physical = static_cast<uint8_t>((TopOf(fpu) + stackIndex) & 7);
  fpu.tag = static_cast<uint16_t>((fpu.tag & ~(3u << (2 * physical))) | (static_cast<uint32_t>(tag) << (2 * physical)));
}

void CopyRegister(uint8_t* to, const uint8_t* from) {
  for (int i = 0; i < 10; ++i) to[i] = from[i];
}

// Pops the stack: ST(0)'s register is empty and becomes ST(7).
void Pop(Fpu& fpu) {
  SetTag(fpu, 0, 3);
  uint8_t old[10];
  CopyRegister(old, fpu.st[0]);
  for (int i = 0; i < 7; ++i) CopyRegister(fpu.st[i], fpu.st[i + 1]);
  CopyRegister(fpu.st[7], old);
  const uint16_t top = static_cast<uint16_t>((TopOf(fpu) + 1) & 7);
  fpu.status = static_cast<uint16_t>((fpu.status & ~0x3800u) | (top << 11));
}

// Records exceptions raised (status word bits 0 to 6); true when one of them
// is unmasked, in which case the instruction changes nothing else.
bool Raise(Fpu& fpu, uint16_t raised) {
  fpu.status = static_cast<uint16_t>(fpu.status | raised);
  if ((raised & 0x3F & ~fpu.control) == 0) return false;
  fpu.status = static_cast<uint16_t>(fpu.status | kErrorSummary | kBusy);
  return true;
}

// The real indefinite: the quiet NaN that a masked invalid operation gives.
void SetIndefinite(uint8_t* to) {
  static const uint8_t kIndefinite[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF};
  CopyRegister(to, kIndefinite);
}

void CarryOutFcmov(Machine& machine, const Instruction& in) {
  Fpu& fpu = machine.fpu;
  fpu.status = static_cast<uint16_t>(fpu.status & ~kC1);
  if (TagOf(fpu, in.reg) == 3 || TagOf(fpu, 0) == 3) {
    // Stack underflow; masked, ST(0) becomes the indefinite whether or
    // not the condition holds, as the processor does.
    if (Raise(fpu, kInvalid | kStackFault)) return;
    SetIndefinite(fpu.st[0]);
    SetTag(fpu, 0, 2);
    return;
  }
  if (!ConditionHolds(in.condition, machine.eflags)) return;
  uint8_t value[10];
  CopyRegister(value, fpu.st[in.reg]);
  const uint8_t tag = TagOf(fpu, in.reg);
  CopyRegister(fpu.st[0], value);
  SetTag(fpu, 0, tag);
}

void CarryOutFcomi(Machine& machine, const Instruction& in) {
  Fpu& fpu = machine.fpu;
  fpu.status = static_cast<uint16_t>(fpu.status & ~kC1);
  uint16_t raised;
  uint16_t codes;
  if (TagOf(fpu, in.reg) == 3 || TagOf(fpu, 0) == 3) {
    raised = kInvalid | kStackFault;
    codes = kC3 | kC2 | kC0;
  } else {
    const uint16_t compared = CompareOnFpu(fpu.st[0], fpu.st[in.reg], in.quiet);
    raised = static_cast<uint16_t>(compared & 0x3F);
    codes = static_cast<uint16_t>(compared & (kC3 | kC2 | kC0));
  }
  // The processor sets EFLAGS even when the exception is unmasked (it
  // reports it at the next FPU instruction), but then does not pop.
  const bool unmasked = Raise(fpu, raised);
  uint32_t flags = machine.eflags & ~(kZero | kParity | kCarry | kOverflow | kSign | kAdjust);
  if (codes & kC3) flags |= kZero;
  if (codes & kC2) flags |= kParity;
  if (codes & kC0) flags |= kCarry;
  machine.eflags = flags;
  if (in.pop && !unmasked) Pop(fpu);
}

}  // namespace

bool Decode(const uint8_t* bytes, uint32_t count, Instruction& out) {
  out = Instruction{};
  out.segment = kNoSegment;
  out.operandSize = 4;
  out.base = kNone;
  out.index = kNone;
  out.scale = 1;
  if (count > kMaxLength) count = kMaxLength;
  uint32_t at = 0;
  // Prefixes: operand size, segments (the last one counts), and REP/REPNE,
  // which these instructions ignore. LOCK makes any of them undefined.
  for (;; ++at) {
    if (at >= count) return false;
    const uint8_t byte = bytes[at];
    uint8_t segment;
    if (byte == 0x66) {
      out.operandSize = 2;
    } else if (IsSegmentPrefix(byte, segment)) {
      out.segment = segment;
    } else if (byte != 0xF2 && byte != 0xF3) {
      break;
    }
  }
  const uint8_t opcode = bytes[at++];
  if (opcode == 0x0F) {
    if (at >= count) return false;
    const uint8_t second = bytes[at++];
    if (second >= 0x40 && second <= 0x4F) {
      out.kind = Kind::kCmov;
      out.condition = static_cast<uint8_t>(second & 0xF);
    } else if (second >= 0x19 && second <= 0x1F) {
      out.kind = Kind::kNop;
    } else {
      return false;
    }
    const uint32_t length = DecodeModRm(bytes, at, count, out);
    if (length == 0) return false;
    out.length = static_cast<uint8_t>(at + length);
    return true;
  }
  if (opcode == 0xDA || opcode == 0xDB || opcode == 0xDF) {
    if (at >= count || !DecodeFpu(opcode, bytes[at], out)) return false;
    out.length = static_cast<uint8_t>(at + 1);
    return true;
  }
  return false;
}

bool ConditionHolds(uint8_t condition, uint32_t eflags) {
  const bool carry = (eflags & kCarry) != 0;
  const bool zero = (eflags & kZero) != 0;
  const bool sign = (eflags & kSign) != 0;
  const bool overflow = (eflags & kOverflow) != 0;
  const bool parity = (eflags & kParity) != 0;
  bool holds;
  switch (condition >> 1) {
    case 0: holds = overflow; break;
    case 1: holds = carry; break;
    case 2: holds = zero; break;
    case 3: holds = carry || zero; break;
    case 4: holds = sign; break;
    case 5: holds = parity; break;
    case 6: holds = sign != overflow; break;
    default: holds = zero || sign != overflow; break;
  }
  return (condition & 1) != 0 ? !holds : holds;
}

uint16_t CompareOnFpu(const uint8_t a[10], const uint8_t b[10], bool quiet) {
  // FNSAVE leaves the FPU initialised (every exception masked, the stack
  // empty) and FRSTOR puts the state back, registers and all.
  alignas(16) uint8_t saved[108];
  uint16_t status;
#define SUITE_COMPARE_ON_FPU(instruction)                                                                   \
  asm volatile("fnsave %1\n\tfldt %3\n\tfldt %2\n\t" instruction "\n\tfnstsw %0\n\tfrstor %1"                 \
               : "=a"(status), "=m"(saved)                                                                    \
               : "m"(*reinterpret_cast<const uint8_t(*)[10]>(a)), "m"(*reinterpret_cast<const uint8_t(*)[10]>(b)) \
               : "cc")
  if (quiet) {
    SUITE_COMPARE_ON_FPU("fucompp");
  } else {
    SUITE_COMPARE_ON_FPU("fcompp");
  }
#undef SUITE_COMPARE_ON_FPU
  return static_cast<uint16_t>(status & (kC3 | kC2 | kC0 | 0x3F));
}

Result CarryOut(Machine& machine) {
  Result result{};
  result.outcome = Outcome::kUnknown;
  while (result.byteCount < kMaxLength &&
         machine.read(machine.owner, machine.eip + result.byteCount, &result.bytes[result.byteCount], 1)) {
    ++result.byteCount;
  }
  Instruction& in = result.instruction;
  if (!Decode(result.bytes, result.byteCount, in)) return result;
  if (in.kind == Kind::kCmov) {
    uint32_t value = 0;
    if (in.memory) {
      uint8_t segment = in.segment;
      if (segment == kNoSegment) segment = (in.base == kEsp || in.base == kEbp) ? kSs : kDs;
      if ((machine.segmentsKnown & (1u << segment)) == 0) {
        result.outcome = Outcome::kUnknownSegment;
        return result;
      }
      uint32_t address = in.displacement;
      if (in.base != kNone) address += machine.gpr[in.base];
      if (in.index != kNone) address += machine.gpr[in.index] * in.scale;
      address += machine.segmentBase[segment];
      // The processor reads the source whether or not the condition holds.
      uint8_t bytes[4] = {};
      if (!machine.read(machine.owner, address, bytes, in.operandSize)) {
        result.outcome = Outcome::kMemoryFault;
        result.faultAddress = address;
        return result;
      }
      value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
              static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    } else {
      value = machine.gpr[in.rm];
    }
    if (ConditionHolds(in.condition, machine.eflags)) {
      uint32_t& to = machine.gpr[in.reg];
      to = in.operandSize == 4 ? value : (to & 0xFFFF0000u) | (value & 0xFFFFu);
    }
  } else if (in.kind == Kind::kFcmov) {
    CarryOutFcmov(machine, in);
  } else if (in.kind == Kind::kFcomi) {
    CarryOutFcomi(machine, in);
  }
  machine.eip += in.length;
  result.outcome = Outcome::kDone;
  return result;
}

}  // namespace old_processor
