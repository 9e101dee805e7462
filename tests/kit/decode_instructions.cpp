// Decodes instructions with the test programs' filter's decoder
// (support/old_processor_rules.h) and writes each as objdump writes it, for
// kit_instructions.py, which compares them with objdump's disassembly of
// every program of the kit. Reads a file of lines of hex bytes, one
// instruction a line; writes "LENGTH<tab>TEXT" per line, or "refused".
#include <cstdio>
#include <cstring>
#include <string>

#include "old_processor_rules.h"

namespace {

using old_processor::Instruction;

const char* const kRegisters32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const kRegisters16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kSegments[6] = {"es", "cs", "ss", "ds", "fs", "gs"};
// Indexed by the condition number of the instruction. Each odd entry is the negation of the even
// one before it, as "b" at 2 and "ae" at 3, so the order must stay.
const char* const kConditions[16] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                     "s", "ns", "p", "np", "l", "ge", "le", "g"};
// FCMOVcc's conditions by Jcc number: B 2, NB 3, E 4, NE 5, BE 6, NBE 7, U A, NU B.
const char* FcmovName(uint8_t condition) {
  // The names differ from those in kConditions, so that table can't serve here: condition 3 is
  // "ae" after "cmov" but "nb" after "fcmov". 0xB has no case of its own and takes the default.
  switch (condition) {
    case 0x2: return "fcmovb";
    case 0x3: return "fcmovnb";
    case 0x4: return "fcmove";
    case 0x5: return "fcmovne";
    case 0x6: return "fcmovbe";
    case 0x7: return "fcmovnbe";
    case 0xA: return "fcmovu";
    default: return "fcmovnu";
  }
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

std::string Register(const Instruction& in, uint8_t r) {
  return std::string("%") + (in.operandSize == 2 ? kRegisters16[r] : kRegisters32[r]);
}

std::string Memory(const Instruction& in) {
  std::string text;
  if (in.segment != old_processor::kNoSegment) text += std::string("%") + kSegments[in.segment] + ":";
  // A SIB byte counts even when it names neither base nor index, so that such an operand still
  // gets its parentheses. Without one, the operand is a bare address, written unsigned.
  const bool registers = in.base != old_processor::kNone || in.index != old_processor::kNone || in.sib;
  if (!registers) return text + Hex(in.displacement);
  if (in.displacementSize > 0) {
    const int32_t signedValue = static_cast<int32_t>(in.displacement);
    // Negating in unsigned arithmetic is defined for 0x80000000 too, where negating the signed
    // value would overflow. 0xFFFFFFF8 becomes "-0x8".
    text += signedValue < 0 ? "-" + Hex(0u - in.displacement) : Hex(in.displacement);
  }
  text += "(";
  if (in.base != old_processor::kNone) text += std::string("%") + kRegisters32[in.base];
  if (in.index != old_processor::kNone) {
    // A SIB byte without an index is shown as the pseudo register %eiz. The exception is base esp
    // with scale 1: esp can't be a base without a SIB byte, so there it tells nothing extra and
    // "(%esp)" is enough.
    text += std::string(",%") + kRegisters32[in.index] + "," + std::to_string(in.scale);
  } else if (in.sib && !(in.base == old_processor::kEsp && in.scale == 1)) {
    text += ",%eiz," + std::to_string(in.scale);
  }
  return text + ")";
}

std::string Describe(const uint8_t* bytes, const Instruction& in) {
  std::string prefix;
  // Needs a byte that is no prefix to stop at; main's buffer has a zero after the last byte it can
  // fill. Of several repeat prefixes the last one is written.
  for (uint8_t i = 0; bytes[i] == 0x66 || bytes[i] == 0xF2 || bytes[i] == 0xF3 || bytes[i] == 0x26 ||
                      bytes[i] == 0x2E || bytes[i] == 0x36 || bytes[i] == 0x3E || bytes[i] == 0x64 ||
                      bytes[i] == 0x65;
       ++i) {
    if (bytes[i] == 0xF3) prefix = "repz ";
    if (bytes[i] == 0xF2) prefix = "repnz ";
  }
  const std::string source = in.memory ? Memory(in) : Register(in, in.rm);
  switch (in.kind) {
    case old_processor::Kind::kCmov:
      return prefix + "cmov" + kConditions[in.condition] + " " + source + "," + Register(in, in.reg);
    case old_processor::Kind::kNop:
      // A memory operand doesn't show its width, so the mnemonic carries it as "w" or "l". With a
      // register the name tells it, as in "nop %ax".
      if (in.memory) return prefix + (in.operandSize == 2 ? "nopw " : "nopl ") + source;
      return prefix + "nop " + source;
    case old_processor::Kind::kFcmov:
      return std::string(FcmovName(in.condition)) + " %st(" + std::to_string(in.reg) + "),%st";
    default:
      return std::string(in.quiet ? "fucomi" : "fcomi") + (in.pop ? "p" : "") + " %st(" + std::to_string(in.reg) +
             "),%st";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: decode_instructions FILE\n");
    return 2;
  }
  FILE* file = std::fopen(argv[1], "r");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    // The one byte beyond kMaxLength is never filled and stays 0, which ends the prefix scan in
    // Describe.
    uint8_t bytes[old_processor::kMaxLength + 1] = {};
    uint32_t count = 0;
    // Takes two characters at a time, so a lone newline at the end stops it: "66 90\n" gives 0x66,
    // skips the space, gives 0x90 and ends with count 2. Bytes beyond kMaxLength are ignored.
    for (const char* at = line; at[0] != '\0' && at[1] != '\0' && count < old_processor::kMaxLength;) {
      unsigned value;
      if (std::sscanf(at, "%2x", &value) != 1) break;
      bytes[count++] = static_cast<uint8_t>(value);
      at += 2;
      while (*at == ' ') ++at;
    }
    Instruction in;
    if (old_processor::Decode(bytes, count, in)) {
      std::printf("%u\t%s\n", in.length, Describe(bytes, in).c_str());
    } else {
      // A refused instruction still gets its line, which keeps the output in step with the input.
      std::printf("refused\n");
    }
  }
  std::fclose(file);
  return 0;
}
