// Running the suite's programs under Wine: paths, scratch folders, files,
// release emulation and child processes.
#include "rig.h"

#include <utility>

#include "version_query.h"

namespace rig {

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

bool OnWine() {
  // Set, the tests take Wine for a real Windows: how their real-machine
  // paths are tried out under Wine.
  if (GetEnvironmentVariableA("SUITE_AS_REAL_WINDOWS", nullptr, 0) > 0) return false;
  return releases::WineVersion() != nullptr;
}

bool RunsAlone() { return !OnWine() || BuildFolder().empty(); }

namespace {

// The file of that name in this program's folder, or empty when there is none.
std::string Beside(const std::string& fileName) {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  if (length == 0 || length >= sizeof self) return std::string();
  std::string path(self, length);
  const size_t slash = path.find_last_of("\\/");
  path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + fileName;
  return Exists(path) ? path : std::string();
}

// The file of the build folder at that relative path ('/' separated).
std::string InBuildFolder(const std::string& buildPath) {
  std::string path = BuildFolder() + "\\" + buildPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string BesideElse(const char* fileName, const char* buildFolder) {
  const std::string beside = Beside(fileName);
  return beside.empty() ? InBuildFolder(std::string(buildFolder) + "/" + fileName) : beside;
}

}  // namespace

const std::string& BuildFolder() {
  static const std::string folder = [] {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string path(self, length < sizeof self ? length : 0);
    for (size_t slash = path.find_last_of('\\'); slash != std::string::npos && slash > 0;
         slash = path.find_last_of('\\', slash - 1)) {
      path.resize(slash);
      if (Exists(path + "\\CMakeCache.txt")) return path;
    }
    return std::string();
  }();
  return folder;
}

std::string BuiltFile(const std::string& buildPath) {
  const std::string beside = Beside(buildPath.substr(buildPath.find_last_of('/') + 1));
  return beside.empty() ? InBuildFolder(buildPath) : beside;
}

std::string HelperProgram(const char* fileName) { return BesideElse(fileName, SUITE_HELPER_DIR); }

std::string ToolProgram(const char* fileName) { return BesideElse(fileName, SUITE_TOOL_DIR); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  suite::FindHandle find(FindFirstFileA((folder + "\\*").c_str(), &found));
  if (find) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(find.get(), &found));
    find.reset();
  }
  SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryA(folder.c_str());
}

namespace {

// The scratch root of a real machine, one folder per process below one
// folder of the temporary folder; removed with everything in it when the
// program ends (its static objects are destroyed), and the folder above it
// when no other process still has its own there.
struct RealMachineScratch {
  std::string parent;
  std::string root;
  ~RealMachineScratch() {
    if (root.empty()) return;
    RemoveTree(root);
    RemoveDirectoryA(parent.c_str());
  }
};
RealMachineScratch g_realMachineScratch;

}  // namespace

std::string ScratchRoot() {
  if (OnWine() && !BuildFolder().empty()) return InBuildFolder(SUITE_SCRATCH_DIR);
  RealMachineScratch& scratch = g_realMachineScratch;
  if (scratch.root.empty()) {
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    std::string folder = length > 0 && length < sizeof temp ? std::string(temp, length) : std::string("C:\\");
    if (folder.back() != '\\') folder += '\\';
    scratch.parent = folder + "HaldrunKitScratch";
    scratch.root = scratch.parent + "\\" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(scratch.parent.c_str(), nullptr);
  }
  return scratch.root;
}

std::string ScratchFolder(const std::string& tag) {
  const std::string root = ScratchRoot();
  CreateDirectoryA(root.c_str(), nullptr);
  const std::string folder = root + "\\" + tag;
  RemoveTree(folder);
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

bool CopyFileTo(const std::string& from, const std::string& to) {
  if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) return false;
  const DWORD attributes = GetFileAttributesA(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesA(to.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
  suite::FileHandle file(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  return ok && written == content.size();
}

std::string ReadWholeFile(const std::string& path) {
  suite::FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::string();
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  return content;
}

std::string ThisRelease() {
  const releases::Release* release = releases::FindThisRelease();
  return release ? release->name : std::string();
}

namespace {

// The release settings this program made (AppDefaults keys below
// HKEY_CURRENT_USER), removed when it ends: the names are its own, so no
// other program of the prefix needs them then.
struct ReleaseSettings {
  std::vector<std::string> keys;
  ~ReleaseSettings() {
    for (const std::string& key : keys) RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
  }
};
ReleaseSettings g_releaseSettings;

}  // namespace

bool EmulateRelease(const std::string& programFileName, const std::string& release) {
  if (!OnWine()) return release.empty() || release == ThisRelease();
  const std::string keyPath = "Software\\Wine\\AppDefaults\\" + programFileName;
  std::vector<std::string>& made = g_releaseSettings.keys;
  for (size_t i = 0; i < made.size(); ++i) {
    if (lstrcmpiA(made[i].c_str(), keyPath.c_str()) == 0) made.erase(made.begin() + static_cast<long>(i--));
  }
  if (release.empty()) {
    RegDeleteKeyA(HKEY_CURRENT_USER, keyPath.c_str());
    return true;
  }
  made.push_back(keyPath);
  suite::RegKey key;
  if (suite::KeepIfSucceeded(key, RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                  nullptr, key.put(), nullptr)) != ERROR_SUCCESS)
    return false;
  return RegSetValueExA(key.get(), "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(release.c_str()),
                        static_cast<DWORD>(release.size() + 1)) == ERROR_SUCCESS;
}

Child::~Child() { Close(); }

Child::Child(Child&& other) noexcept
    : process_(std::move(other.process_)), output_(std::move(other.output_)), id_(other.id_) {
  other.id_ = 0;
}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    Close();
    process_ = std::move(other.process_);
    output_ = std::move(other.output_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void Child::Close() {
  Kill(99);
  process_.reset();
  output_.reset();
  id_ = 0;
}

bool Child::Start(const std::string& program, const std::string& arguments, bool captureOutput,
                  const std::vector<std::string>& environment) {
  Close();
  std::string commandLine = "\"" + program + "\"";
  if (!arguments.empty()) commandLine += " " + arguments;

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  suite::KernelHandle writeEnd;
  if (captureOutput) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    suite::KernelHandle readEnd;
    HANDLE writeHandle = nullptr;
    if (!CreatePipe(readEnd.put(), &writeHandle, &inherit, 0)) return false;
    writeEnd.reset(writeHandle);
    // The read end stays ours: a copy that is not inherited in its place
    // (95 to ME have no SetHandleInformation).
    if (!DuplicateHandle(GetCurrentProcess(), readEnd.get(), GetCurrentProcess(), output_.put(), 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
      return false;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.get();
    startup.hStdError = writeEnd.get();
    startup.hStdInput = nullptr;
  }

  std::string block;
  for (const std::string& entry : environment) block += entry + '\0';
  block += '\0';

  PROCESS_INFORMATION info{};
  std::vector<char> mutableLine(commandLine.begin(), commandLine.end());
  mutableLine.push_back('\0');
  const BOOL ok = CreateProcessA(program.c_str(), mutableLine.data(), nullptr, nullptr, captureOutput, 0,
                                 environment.empty() ? nullptr : &block[0], nullptr, &startup, &info);
  // The child holds its own copy of the pipe's write end now.
  writeEnd.reset();
  if (!ok) {
    Close();
    return false;
  }
  process_ = suite::ProcessOf(info);
  id_ = info.dwProcessId;
  return true;
}

bool Child::Wait(DWORD timeoutMs) {
  return process_ && WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
}

bool Child::Running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

DWORD Child::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (process_) GetExitCodeProcess(process_.get(), &code);
  return code;
}

void Child::Kill(UINT exitCode) {
  if (Running()) {
    TerminateProcess(process_.get(), exitCode);
    WaitForSingleObject(process_.get(), 5000);
  }
}

std::string Child::Output() {
  std::string text;
  if (!output_) return text;
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &available, nullptr)) break;  // writer gone and drained
    if (available == 0) {
      if (Running()) break;
      Sleep(10);
      if (!PeekNamedPipe(output_.get(), nullptr, 0, nullptr, &available, nullptr) || available == 0) break;
    }
    DWORD got = 0;
    if (!ReadFile(output_.get(), buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    text.append(buffer, got);
  }
  return text;
}

DWORD RunProgram(const std::string& program, const std::string& arguments, DWORD timeoutMs, std::string* output,
                 const std::vector<std::string>& environment) {
  Child child;
  if (!child.Start(program, arguments, output != nullptr, environment)) return 0xFFFFFFFF;
  std::string text;
  const DWORD start = GetTickCount();
  bool ended = false;
  while (!ended) {
    ended = child.Wait(50);
    if (output) text += child.Output();  // keep the pipe from filling up
    if (!ended && GetTickCount() - start >= timeoutMs) break;
  }
  if (output) {
    text += child.Output();
    *output = text;
  }
  if (!ended) {
    child.Kill();
    return 0xFFFFFFFF;
  }
  return child.ExitCode();
}

}  // namespace rig
