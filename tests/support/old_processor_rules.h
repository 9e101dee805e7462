// The instructions that the test programs' prebuilt libraries (built for
// the Pentium Pro) hold and a 486, Pentium, K6 or 6x86 lacks, decoded and
// carried out on a saved register and memory view: CMOVcc, FCMOVcc,
// FCOMI/FCOMIP/FUCOMI/FUCOMIP, and the hint NOPs (0F 19 to 0F 1F). The
// illegal-instruction filter of the test programs (old_processor.cpp) puts
// the faulting thread's context into the view, carries the instruction out
// and continues behind it. Platform-free, so that it is also compared
// natively with the processor's own instructions.
#pragma once

#include <cstdint>

namespace old_processor {

// The general registers in the encoding's order.
enum Register : uint8_t { kEax, kEcx, kEdx, kEbx, kEsp, kEbp, kEsi, kEdi };
// Segment prefixes in the encoding's order (ES 26, CS 2E, SS 36, DS 3E, FS 64, GS 65).
enum Segment : uint8_t { kEs, kCs, kSs, kDs, kFs, kGs, kNoSegment = 0xFF };

// EFLAGS bits that the conditions read and FCOMI writes.
constexpr uint32_t kCarry = 0x001, kParity = 0x004, kAdjust = 0x010, kZero = 0x040, kSign = 0x080,
                   kOverflow = 0x800;

// FPU status word bits.
constexpr uint16_t kInvalid = 0x0001, kDenormal = 0x0002, kStackFault = 0x0040, kErrorSummary = 0x0080,
                   kC0 = 0x0100, kC1 = 0x0200, kC2 = 0x0400, kC3 = 0x4000, kBusy = 0x8000;

enum class Kind : uint8_t { kCmov, kFcmov, kFcomi, kNop };

struct Instruction {
  Kind kind;
  uint8_t length;
  // CMOVcc's and FCMOVcc's condition as the 16 of Jcc (0 O ... F G).
  uint8_t condition;
  // 2 or 4 (CMOV; NOP's width).
  uint8_t operandSize;
  // CMOV's destination; for the FPU forms the i of ST(i).
  uint8_t reg;
  // FCOMI family: pops once (the P forms); an unordered compare (FUCOMI),
  // which raises the invalid-operation exception only for a signalling NaN.
  bool pop, quiet;
  // The source operand: a register (rm) or memory.
  bool memory;
  uint8_t rm;
  bool sib;         // the memory operand has a SIB byte
  uint8_t segment;  // a Segment, kNoSegment when there is no prefix
  uint8_t base, index;  // a Register, or 0xFF when there is none
  uint8_t scale;        // 1, 2, 4 or 8
  uint8_t displacementSize;  // 0, 1 or 4 bytes in the encoding
  uint32_t displacement;
};

constexpr uint8_t kNone = 0xFF;
// No IA-32 instruction is longer.
constexpr uint32_t kMaxLength = 15;

// Decodes the instruction at bytes (count of them readable). False when it
// is none of the above, or not all of it is there.
bool Decode(const uint8_t* bytes, uint32_t count, Instruction& out);

// Whether condition (0 to 15) holds for these flags.
bool ConditionHolds(uint8_t condition, uint32_t eflags);

// The FPU as FNSAVE and a thread context keep it: the tag word with two bits
// per physical register (3 empty), and the registers in stack order,
// ST(0) first, 10 bytes each.
struct Fpu {
  uint16_t control, status, tag;
  uint8_t st[8][10];
};

// What a thread saw when the instruction faulted.
struct Machine {
  uint32_t gpr[8];
  uint32_t eip, eflags;
  Fpu fpu;
  // Linear base of each segment (flat ones 0); known has bit (1 << Segment)
  // set for the segments whose base is known.
  uint32_t segmentBase[6];
  uint32_t segmentsKnown;
  // Copies size bytes at a linear address into to; false when they cannot
  // be read (the instruction would fault).
  bool (*read)(void* owner, uint32_t address, void* to, uint32_t size);
  void* owner;
};

// The FPU's own comparison of two 80-bit values, on a FPU of the 486: the
// status word after FCOM (quiet: FUCOM) of a with b, with every exception
// masked (C3 C2 C0 and the exception bits that it raised). The FPU's state
// before is left as it was.
uint16_t CompareOnFpu(const uint8_t a[10], const uint8_t b[10], bool quiet);

enum class Outcome : uint8_t {
  kDone,          // carried out; eip is behind the instruction
  kUnknown,       // not an instruction carried out here (or cut short)
  kMemoryFault,   // its memory operand cannot be read (faultAddress)
  kUnknownSegment // a segment prefix whose base is not known
};

struct Result {
  Outcome outcome;
  Instruction instruction;
  uint32_t faultAddress;
  // The instruction's bytes as far as they could be read.
  uint8_t bytes[kMaxLength];
  uint32_t byteCount;
};

// Carries out the instruction at machine.eip on machine, as the processor
// does, with the FPU's exceptions as its control word masks them: an
// unmasked one sets the status word's summary and busy bits, for the next
// FPU instruction to report, and leaves the FPU's registers as they were
// (FCOMI still sets EFLAGS, but does not pop).
Result CarryOut(Machine& machine);

}  // namespace old_processor
