// The built regmigrate.exe as a file: what it imports (never a function that
// makes a window or a message box), its version resource and its icon.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "suite_test.h"

namespace {

const std::string kProgram = suite_test::WindowsPath(SUITE_REGMIGRATE_EXE);

// The functions a PE file imports, as "DLL!name", read from the file.
std::vector<std::string> ImportedFunctions(const std::string& path) {
  std::vector<std::string> names;
  const std::string file = suite_test::ReadWholeFile(path);
  auto at = [&](size_t offset, size_t size) -> const char* {
    return offset + size <= file.size() ? file.data() + offset : nullptr;
  };
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
  if (!dos) return names;
  const IMAGE_NT_HEADERS32* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS32*>(at(static_cast<size_t>(dos->e_lfanew), sizeof(IMAGE_NT_HEADERS32)));
  if (!nt) return names;
  const IMAGE_SECTION_HEADER* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
      reinterpret_cast<const char*>(&nt->OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader);
  auto fileOffset = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.Misc.VirtualSize)
        return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return file.size();
  };
  const DWORD importRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (size_t d = fileOffset(importRva);; d += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const IMAGE_IMPORT_DESCRIPTOR* desc =
        reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(d, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
    if (!desc || desc->Name == 0) break;
    const char* dll = at(fileOffset(desc->Name), 1);
    DWORD thunkRva = desc->OriginalFirstThunk ? desc->OriginalFirstThunk : desc->FirstThunk;
    for (size_t t = fileOffset(thunkRva);; t += 4) {
      const DWORD* thunk = reinterpret_cast<const DWORD*>(at(t, 4));
      if (!thunk || *thunk == 0) break;
      if (*thunk & IMAGE_ORDINAL_FLAG32) {
        names.push_back(std::string(dll ? dll : "?") + "!#ordinal");
        continue;
      }
      const char* name = at(fileOffset(*thunk) + 2, 1);
      names.push_back(std::string(dll ? dll : "?") + "!" + (name ? name : "?"));
    }
  }
  return names;
}

TEST(RegmigrateProgram, ImportsNothingThatShowsAWindow) {
  const std::vector<std::string> imports = ImportedFunctions(kProgram);
  ASSERT_GT(imports.size(), 10u);
  bool readsRegistry = false;
  for (const std::string& entry : imports) {
    const std::string function = entry.substr(entry.find('!') + 1);
    for (const char* banned : {"CreateWindow", "CreateDialog", "DialogBox", "MessageBox", "CreateMDIWindow",
                               "ShowWindow", "#ordinal"})
      EXPECT_NE(0u, function.rfind(banned, 0)) << entry;
    if (function == "RegQueryValueExA") readsRegistry = true;
  }
  // The check reads the real import table.
  EXPECT_TRUE(readsRegistry);
}

TEST(RegmigrateProgram, VersionResourceSays1002AndIcon128Exists) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(kProgram.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(kProgram.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(0x00010000u, fixed->dwFileVersionMS);
  EXPECT_EQ(0x00000002u, fixed->dwFileVersionLS);
  char* text = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\040904b0\\FileVersion", reinterpret_cast<void**>(&text),
                             &length));
  EXPECT_STREQ("1.0.0.2", text);

  HMODULE module = LoadLibraryExA(kProgram.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, module);
  EXPECT_NE(nullptr, FindResourceA(module, MAKEINTRESOURCEA(128), MAKEINTRESOURCEA(14)));  // RT_GROUP_ICON
  EXPECT_EQ(nullptr, FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(5)));     // no dialog
  HICON icon = static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(128), IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(nullptr, icon);
  if (icon) DestroyIcon(icon);
  FreeLibrary(module);
}

}  // namespace
