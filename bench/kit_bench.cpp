// The test kit runner's own cost per test program (start, wait, output
// capture, report, the suite key's check): a program that does nothing,
// started COUNT times directly, against a kit of COUNT rows of it run by the
// runner, less the runner's run of a kit without rows. Then the test
// programs' own times, from a run of the real kit.
//
//   kit_bench RUNNER.exe IDLE.exe KIT_FOLDER COUNT REPEATS
// The prefix's release must be one the kit runs on (scripts/bench_kit.sh
// sets it).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rig.h"
#include "suitelib/owners.h"

namespace {

double Seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Runs program to its end, its output to NUL, with the creation flags; its
// time in seconds, or a negative number when it did not start or end.
double TimeRun(const std::string& program, DWORD flags = 0) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  suite::FileHandle nul(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                    OPEN_EXISTING, 0, nullptr));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.get();
  std::string line = "\"" + program + "\"";
  PROCESS_INFORMATION process;
  const double start = Seconds();
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process)) {
    return -1;
  }
  const suite::KernelHandle child = suite::ProcessOf(process);
  if (WaitForSingleObject(child.get(), 600000) != WAIT_OBJECT_0) return -1;
  return Seconds() - start;
}

// A kit folder of the runner and COUNT rows of the idle program.
std::string MakeKit(const std::string& tag, const std::string& runner, const std::string& idle, int count) {
  const std::string folder = rig::ScratchFolder(tag);
  std::string manifest = "kit benchmark\r\n";
  for (int i = 0; i < count; ++i) manifest += "program kit_idle.exe win95,win98,winme,nt40,win2k,winxp run\r\n";
  if (!rig::CopyFileTo(runner, folder + "\\runtests.exe") || !rig::CopyFileTo(idle, folder + "\\kit_idle.exe") ||
      !rig::WriteWholeFile(folder + "\\manifest.txt", manifest)) {
    std::fprintf(stderr, "cannot make the kit folder %s\n", folder.c_str());
    std::exit(2);
  }
  return folder + "\\runtests.exe";
}

// The times of the programs that ran in a report, in seconds.
std::vector<double> ReportTimes(const std::string& report) {
  std::vector<double> times;
  const std::string text = rig::ReadWholeFile(report);
  bool ran = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind("result: ", 0) == 0) {
      ran = line.rfind("result: passed", 0) == 0 || line.rfind("result: failed", 0) == 0 ||
            line.rfind("result: ended", 0) == 0;
    }
    if (ran && line.rfind("time: ", 0) == 0) times.push_back(std::atof(line.c_str() + 6));
    at = end + 1;
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: kit_bench RUNNER.exe IDLE.exe KIT_FOLDER COUNT REPEATS\n");
    return 2;
  }
  const std::string runner = argv[1];
  const std::string idle = argv[2];
  const std::string kit = argv[3];
  const int count = std::max(1, std::atoi(argv[4]));
  const int repeats = std::max(1, std::atoi(argv[5]));

  const std::string full = MakeKit("kit_bench_full", runner, idle, count);
  const std::string empty = MakeKit("kit_bench_empty", runner, idle, 0);
  std::vector<double> direct, console, through, bare;
  for (int r = 0; r < repeats; ++r) {
    // Directly, in this program's console; then with a console of its own
    // without a window, as the runner starts a test program on the NT
    // releases (the runner has no console to hand on).
    for (const DWORD flags : {DWORD{0}, DWORD{CREATE_NO_WINDOW}}) {
      const double start = Seconds();
      for (int i = 0; i < count; ++i) {
        if (TimeRun(idle, flags) < 0) {
          std::fprintf(stderr, "%s did not run\n", idle.c_str());
          return 1;
        }
      }
      (flags == 0 ? direct : console).push_back((Seconds() - start) / count);
    }
    const double all = TimeRun(full);
    const double none = TimeRun(empty);
    if (all < 0 || none < 0) {
      std::fprintf(stderr, "the runner did not run\n");
      return 1;
    }
    through.push_back((all - none) / count);
    bare.push_back(none);
  }
  const std::vector<double> own = ReportTimes(full.substr(0, full.size() - 12) + "report.txt");
  if (static_cast<int>(own.size()) != count) {
    std::fprintf(stderr, "the runner's report names %u programs that ran, want %d\n",
                 static_cast<unsigned>(own.size()), count);
    return 1;
  }
  const double directMs = Median(direct) * 1000;
  const double consoleMs = Median(console) * 1000;
  const double throughMs = Median(through) * 1000;
  std::printf("A program that does nothing, %d times a run, %d runs, medians:\n", count, repeats);
  std::printf("  started directly (start, wait)                     %8.2f ms a program\n", directMs);
  std::printf("  started directly with a console of its own         %8.2f ms a program\n", consoleMs);
  std::printf("  through the runner (start, wait, capture, report)  %8.2f ms a program\n", throughMs);
  std::printf("  the runner's own cost                              %8.2f ms a program\n", throughMs - directMs);
  std::printf("    of which the program's own console               %8.2f ms\n", consoleMs - directMs);
  std::printf("  the runner on a kit without programs               %8.2f ms\n", Median(bare) * 1000);

  const std::vector<double> tests = ReportTimes(kit + "\\report.txt");
  if (tests.empty()) {
    std::fprintf(stderr, "no program ran in %s\\report.txt\n", kit.c_str());
    return 1;
  }
  double total = 0;
  for (double t : tests) total += t;
  std::printf("The real kit's %u test programs that ran (their times in its report):\n",
              static_cast<unsigned>(tests.size()));
  std::printf("  median %.3f s, shortest %.3f s, longest %.3f s, all %.1f s\n", Median(tests),
              *std::min_element(tests.begin(), tests.end()), *std::max_element(tests.begin(), tests.end()), total);
  std::printf("  the runner's own cost is %.1f%% of the median test program's time, %.2f%% of all of them\n",
              100.0 * (throughMs - directMs) / 1000 / Median(tests),
              100.0 * (throughMs - directMs) / 1000 * static_cast<double>(tests.size()) / total);
  return 0;
}
