// The kit's manifest reader over any bytes: it never reads past the text,
// every program it keeps has a whole file name and a release list of the
// six releases only, and a refusal names a line of the text.
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "manifest.h"
#include "releases.h"

namespace {

kit::Manifest g_manifest;

bool Terminated(const char* field, std::size_t size) { return std::memchr(field, '\0', size) != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A heap block of the text's exact size, so that the sanitizer sees a read
  // past its end; the reader is given no NUL at the end.
  std::vector<char> text(data, data + size);
  const bool read = kit::ParseManifest(text.data(), static_cast<uint32_t>(text.size()), g_manifest);
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  FUZZ_CHECK(read == (g_manifest.badLine == 0));
  FUZZ_CHECK(g_manifest.badLine <= lines);
  FUZZ_CHECK(g_manifest.count <= kit::kMaxPrograms);
  FUZZ_CHECK(Terminated(g_manifest.kit, sizeof g_manifest.kit));
  for (uint32_t i = 0; i < g_manifest.count; ++i) {
    const kit::Program& program = g_manifest.programs[i];
    FUZZ_CHECK(Terminated(program.file, sizeof program.file) && program.file[0] != '\0');
    FUZZ_CHECK(Terminated(program.releases, sizeof program.releases));
    // Each name of the list is one of the six.
    const char* at = program.releases;
    for (;;) {
      const char* comma = std::strchr(at, ',');
      const std::string name(at, comma ? comma : at + std::strlen(at));
      FUZZ_CHECK(releases::ByName(name.c_str()) != nullptr);
      FUZZ_CHECK(kit::ListHolds(program.releases, name.c_str()));
      if (comma == nullptr) break;
      at = comma + 1;
    }
  }
  return 0;
}
