// Windows 95, 98 and ME implement only a few wide-character functions; the
// rest are stubs that fail with ERROR_CALL_NOT_IMPLEMENTED. Wine implements
// them all, so under Wine at a release of that family every test program
// (wide_stubs.cpp, an object in each) makes them fail as they do there,
// before its C runtime's constructors run: the imports of the program
// itself, and what it looks up with GetProcAddress. The C++ runtime is
// linked statically, so the program's own import table is all there is.
#pragma once

namespace suite_test {

// Whether the wide functions were made stubs in this process.
bool WideStubsInForce();

// Whether the release implements that wide function (a name ending in W):
// the few that Windows 95 has, and on 98 and ME two more. ninetyFive: the
// release is Windows 95 itself.
bool WideImplementedOn95Family(const char* function, bool ninetyFive);

// What the strict mode does with one import-table slot of the function:
// kept (not wide, or implemented there), the stub written into the slot, or
// nothing where no stub stands for it (the program then ends at its start,
// naming the function).
enum class WideImport { kKept, kStubbed, kNoStub };
WideImport StubWideImport(const char* function, void** slot, bool ninetyFive);

}  // namespace suite_test
