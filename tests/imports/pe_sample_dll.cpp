// A DLL of our own for the import checker's sample program.
extern "C" __declspec(dllexport) int SampleValue() { return 7; }
