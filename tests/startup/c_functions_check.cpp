// A program on the shipped programs' start-up that checks the start-up's own
// memcmp and memmove, which the compiler may call for any comparison or copy
// of records in the programs. Built with -fno-builtin, so that each call
// below reaches the start-up's function and none is worked out at compile
// time. Writes one line per failed row to its standard output and exits
// with the number of failed rows.
#include <windows.h>

#include <string.h>

namespace {

int g_failed = 0;

void Say(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(strlen(text)), &written, nullptr);
}

void Fail(const char* function, int row) {
  char digits[4] = {static_cast<char>('0' + row / 10), static_cast<char>('0' + row % 10), '\n', '\0'};
  Say(function);
  Say(" row ");
  Say(digits);
  ++g_failed;
}

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// memcmp compares bytes as unsigned char, up to count and no further.
struct CompareRow {
  const char* first;
  const char* second;
  size_t count;
  int sign;
};
const CompareRow kCompare[] = {
    /* 0 */ {"abc", "abc", 3, 0},
    /* 1 */ {"abc", "abd", 3, -1},
    /* 2 */ {"abd", "abc", 3, 1},
    // 3: the first difference decides, not a later one.
    /* 3 */ {"azz", "baa", 3, -1},
    // 4, 5: bytes above 0x7F are greater than ASCII ones.
    /* 4 */ {"a\x80", "a\x01", 2, 1},
    /* 5 */ {"\x01", "\xFF", 1, -1},
    // 6, 7: nothing past count is compared.
    /* 6 */ {"abX", "abY", 2, 0},
    /* 7 */ {"X", "Y", 0, 0},
};

void CheckCompare() {
  for (int row = 0; row < static_cast<int>(sizeof kCompare / sizeof kCompare[0]); ++row) {
    const CompareRow& r = kCompare[row];
    if (Sign(memcmp(r.first, r.second, r.count)) != r.sign) Fail("memcmp", row);
  }
}

// memmove into the same buffer, the ranges overlapping either way or not
// at all: the target must read as the source did before the move.
struct MoveRow {
  int target;
  int source;
  int count;
};
const MoveRow kMove[] = {
    /* 0 */ {0, 4, 10},  // target below the source, overlapping: a forward copy
    /* 1 */ {4, 0, 10},  // target above the source, overlapping: a backward copy
    /* 2 */ {1, 0, 15},  // one byte apart, the longest overlap
    /* 3 */ {0, 1, 15},
    /* 4 */ {0, 8, 8},   // adjacent, no overlap
    /* 5 */ {8, 0, 8},
    /* 6 */ {3, 3, 5},   // onto itself
    /* 7 */ {2, 9, 0},   // nothing to move
};

void CheckMove() {
  for (int row = 0; row < static_cast<int>(sizeof kMove / sizeof kMove[0]); ++row) {
    const MoveRow& r = kMove[row];
    unsigned char buffer[16];
    unsigned char expected[16];
    for (int i = 0; i < 16; ++i) buffer[i] = expected[i] = static_cast<unsigned char>(0xA0 + i);
    for (int i = 0; i < r.count; ++i) expected[r.target + i] = static_cast<unsigned char>(0xA0 + r.source + i);
    void* const answer = memmove(buffer + r.target, buffer + r.source, static_cast<size_t>(r.count));
    bool good = answer == buffer + r.target;
    for (int i = 0; i < 16; ++i) good = good && buffer[i] == expected[i];
    if (!good) Fail("memmove", row);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  CheckCompare();
  CheckMove();
  return g_failed;
}
