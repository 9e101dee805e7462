// What destructor_marks.exe holds and how it is started, shared by the
// program and its test.
//
//   destructor_marks.exe FILE CODE [register=SEQxCOUNT] [heap=refuse]
//
// The program holds kStaticMarkers static objects with destructors, each
// numbered by its place in the order of construction (0 first). WinMain
// creates FILE, registers one function of its own with atexit and writes
// "atexit accepted" or "atexit refused", then returns CODE (decimal). Each
// object's destructor writes "d<number>"; the function WinMain registered
// writes "late". With register=SEQxCOUNT the destructor of object SEQ, after
// its mark, registers COUNT (at most kMaxRegistered) functions with atexit,
// the j-th of which writes "r<j>"; a refused one is marked "r<j> refused"
// at once. With heap=refuse the program's own import of HeapAlloc answers
// null from the first constructor on. Marks are lines ending in \n.
//
//   destructor_marks.exe show=report
//
// returns WinMain's show argument at once and writes nothing.
#pragma once

constexpr int kStaticMarkers = 80;
constexpr int kMaxRegistered = 4;
