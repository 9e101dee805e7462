// The kit's manifest reader: what a line must be to be understood, and the
// line a refusal names.
#include "manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

kit::Manifest g_manifest;

bool Parse(const std::string& text) {
  return kit::ParseManifest(text.data(), static_cast<uint32_t>(text.size()), g_manifest);
}

// A program line whose file name is n characters long.
std::string ProgramNamed(size_t n) { return "program " + std::string(n, 'a') + " win98 run\n"; }

TEST(ManifestReader, LinesUnderstoodOrNot) {
  struct Case {
    const char* line;
    bool understood;
  };
  const Case cases[] = {
      {"program a.exe win98 run", true},
      {"program a.exe win95,win98,winme,nt40,win2k,winxp last", true},
      {"  program\ta.exe  win98   run  \r", true},
      {"program a.exe win98 run cmov", true},
      {"program a.exe win98 run msvcrt cmov", true},
      {"program a.exe win98 run # a comment", true},
      {"# only a comment", true},
      {"kit haldrun 1.0.0, digest 0123", true},
      {"program a.exe win98", false},                // no kind
      {"program a.exe win98 walk", false},           // unknown kind
      {"program a.exe win98 run cmov cmov", false},  // a flag twice
      {"program a.exe win98 run mmx", false},        // a flag not known
      {"program a.exe win98 run cmovx", false},      // a flag's word with more
      {"program a.exe win98 run processor", false},  // longer than any flag
      {"program a.exe win98 run cmov extra", false}, // a field too many
      {"program a.exe win98 run msvcrt cmov x", false},
      {"program a.exe win97,winxp run", false},  // an unknown release
      {"program a.exe winxp64 run", false},
      {"program a.exe WINXP run", false},  // exact case
      {"program a.exe win9 run", false},   // a release's prefix
      {"program a.exe win98, run", false}, // an empty name in the list
      {"program a.exe ,win98 run", false},
      {"programs a.exe win98 run", false},
      {"run a.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.understood, Parse(std::string(c.line) + "\n"));
  }
  // A NUL in a field would cut it short: not understood either.
  const char inName[] = "program \0a.exe win98 run\n";
  const char inReleases[] = "program a.exe win98\0 run\n";
  const char inFlag[] = "program a.exe win98 run cmov\0\n";
  for (const std::string& line : {std::string(inName, sizeof inName - 1),
                                  std::string(inReleases, sizeof inReleases - 1),
                                  std::string(inFlag, sizeof inFlag - 1)}) {
    EXPECT_FALSE(Parse(line)) << line.size() << " bytes";
  }
}

TEST(ManifestReader, FieldsReadWhole) {
  ASSERT_TRUE(Parse("kit the kit  \nprogram a.exe win98,nt40 last cmov\nprogram b.exe winxp run msvcrt\n"));
  EXPECT_STREQ("the kit", g_manifest.kit);
  ASSERT_EQ(2u, g_manifest.count);
  EXPECT_STREQ("a.exe", g_manifest.programs[0].file);
  EXPECT_STREQ("win98,nt40", g_manifest.programs[0].releases);
  EXPECT_TRUE(g_manifest.programs[0].last);
  EXPECT_TRUE(g_manifest.programs[0].cmov);
  EXPECT_FALSE(g_manifest.programs[0].msvcrt);
  EXPECT_FALSE(g_manifest.programs[1].last);
  EXPECT_FALSE(g_manifest.programs[1].cmov);
  EXPECT_TRUE(g_manifest.programs[1].msvcrt);
}

// A field that does not fit its buffer makes the line not understood, never
// a cut name; one that just fits is read whole.
TEST(ManifestReader, FieldAtItsBufferSize) {
  ASSERT_TRUE(Parse(ProgramNamed(kit::kNameSize - 1)));
  EXPECT_EQ(std::string(kit::kNameSize - 1, 'a'), g_manifest.programs[0].file);
  EXPECT_FALSE(Parse(ProgramNamed(kit::kNameSize)));
  EXPECT_EQ(1u, g_manifest.badLine);

  std::string releases = "win98";
  for (int i = 0; i < 8; ++i) releases += ",win98";
  releases += ",nt40,nt40";
  ASSERT_EQ(kit::kReleasesSize - 1, releases.size());
  EXPECT_TRUE(Parse("program a.exe " + releases + " run\n"));
  EXPECT_FALSE(Parse("program a.exe " + releases + "X run\n"));
}

TEST(ManifestReader, RefusalNamesTheLine) {
  struct Case {
    const char* text;
    uint32_t badLine;
  };
  const Case cases[] = {
      {"nonsense\n", 1},
      {"program a.exe win98 run\nnonsense\n", 2},
      {"# comment\n\n  \nprogram a.exe win98 run\r\nprogram b.exe win98 jump\r\n", 5},
      {"program a.exe win98 run\nprogram b.exe win98 run cmov cmov", 2},  // no line end at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(Parse(c.text));
    EXPECT_EQ(c.badLine, g_manifest.badLine);
  }
  EXPECT_TRUE(Parse("program a.exe win98 run\n"));
  EXPECT_EQ(0u, g_manifest.badLine);
}

TEST(ManifestReader, AtMostMaxPrograms) {
  std::string text;
  for (uint32_t i = 0; i < kit::kMaxPrograms; ++i) text += "program a.exe win98 run\n";
  EXPECT_TRUE(Parse(text));
  EXPECT_EQ(kit::kMaxPrograms, g_manifest.count);
  EXPECT_FALSE(Parse(text + "program a.exe win98 run\n"));
  EXPECT_EQ(kit::kMaxPrograms + 1, g_manifest.badLine);
}

TEST(ManifestReader, ReleaseListAndProgramsFor) {
  struct Case {
    const char* list;
    const char* release;
    bool holds;
  };
  const Case cases[] = {
      {"win98", "win98", true},    {"win95,win98", "win98", true}, {"win98,winme", "win98", true},
      {"win98", "win9", false},    {"win9", "win98", false},       {"win95,winme", "win98", false},
      {"win98", "", false},        {"nt40,win2k", "win2k", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.release);
    EXPECT_EQ(c.holds, kit::ListHolds(c.list, c.release));
  }
  // A manifest with no program for the release has none to run there.
  ASSERT_TRUE(Parse("program a.exe win98 run\nprogram b.exe win98,winxp last\n"));
  EXPECT_EQ(2u, kit::ProgramsFor(g_manifest, "win98"));
  EXPECT_EQ(1u, kit::ProgramsFor(g_manifest, "winxp"));
  EXPECT_EQ(0u, kit::ProgramsFor(g_manifest, "nt40"));
  ASSERT_TRUE(Parse("# nothing\n"));
  EXPECT_EQ(0u, g_manifest.count);
}

}  // namespace
