// Runs a fuzz target once over every file of the folders (or files) named on
// the command line: the seed corpus and the kept regression inputs. A
// sanitizer finding or a failed check ends the program, failing the test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void RunFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An exact-size heap copy, so that a read past the input's end is caught.
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  std::uint8_t* begin = data.empty() ? nullptr : data.data();
  LLVMFuzzerTestOneInput(begin, data.size());
}

}  // namespace

int main(int argc, char** argv) {
  unsigned count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(arg, error)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (!entry.is_regular_file()) continue;
        RunFile(entry.path());
        ++count;
      }
    } else if (std::filesystem::is_regular_file(arg, error)) {
      RunFile(arg);
      ++count;
    }
  }
  std::printf("replayed %u inputs\n", count);
  // Nothing replayed means the corpus went missing: that is a fault too.
  return count == 0 ? 1 : 0;
}
