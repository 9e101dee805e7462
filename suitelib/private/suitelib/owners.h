// Owners of Win32 handles: one type per handle kind, each naming its own
// close call, closed in the destructor, never copied (moving is allowed).
#pragma once

#include <windows.h>

#include <cstdint>

namespace suite {

template <class Traits>
class Owner {
 public:
  using Handle = typename Traits::Handle;

  Owner() noexcept : handle_(Traits::Invalid()) {}
  explicit Owner(Handle handle) noexcept : handle_(handle) {}
  ~Owner() { reset(); }

  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  Owner(Owner&& other) noexcept : handle_(other.release()) {}
  Owner& operator=(Owner&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Handle get() const noexcept { return handle_; }
  bool valid() const noexcept { return handle_ != Traits::Invalid(); }
  explicit operator bool() const noexcept { return valid(); }

  // Gives the handle up without closing it.
  Handle release() noexcept {
    Handle handle = handle_;
    handle_ = Traits::Invalid();
    return handle;
  }

  // Closes the current handle (if any) and takes the new one.
  void reset(Handle handle = Traits::Invalid()) noexcept {
    if (handle_ != Traits::Invalid()) Traits::Close(handle_);
    handle_ = handle;
  }

  // For a call that hands its handle back through an out-parameter: closes
  // what is held and gives the address of the empty slot. Pass the call's
  // status to KeepIfSucceeded, since a failed call may leave anything there.
  Handle* put() noexcept {
    reset();
    return &handle_;
  }

 private:
  Handle handle_;
};

// What an owner needs of its kind: the handle type, the call that closes it
// and the failure value, whose bits are given as a number because a pointer
// such as INVALID_HANDLE_VALUE cannot be a template argument.
template <class H, auto CloseFn, std::uintptr_t kInvalidBits = 0>
struct HandleTraits {
  using Handle = H;
  static Handle Invalid() noexcept { return reinterpret_cast<Handle>(kInvalidBits); }
  static void Close(Handle h) noexcept { CloseFn(h); }
};
// INVALID_HANDLE_VALUE's bits.
constexpr std::uintptr_t kInvalidHandleBits = ~std::uintptr_t{0};

// Process-heap blocks go back to the heap they came from.
inline void FreeHeapBlock(void* block) noexcept { HeapFree(GetProcessHeap(), 0, block); }

// One kind per line. A Toolhelp snapshot has a kind of its own, though it
// closes as a file does, so that neither is taken for the other.
struct KernelHandleTraits : HandleTraits<HANDLE, &CloseHandle> {};  // processes, threads, mutexes, events
struct FileHandleTraits : HandleTraits<HANDLE, &CloseHandle, kInvalidHandleBits> {};
struct ToolhelpSnapshotTraits : HandleTraits<HANDLE, &CloseHandle, kInvalidHandleBits> {};
struct FindHandleTraits : HandleTraits<HANDLE, &FindClose, kInvalidHandleBits> {};
struct ModuleTraits : HandleTraits<HMODULE, &FreeLibrary> {};
struct RegKeyTraits : HandleTraits<HKEY, &RegCloseKey> {};
struct CreatedDcTraits : HandleTraits<HDC, &DeleteDC> {};  // from CreateDC, not GetDC
struct GdiObjectTraits : HandleTraits<HGDIOBJ, &DeleteObject> {};
struct GlobalMemoryTraits : HandleTraits<HGLOBAL, &GlobalFree> {};
template <class T>
struct HeapArrayTraits : HandleTraits<T*, &FreeHeapBlock> {};  // an array of T from the process heap

using KernelHandle = Owner<KernelHandleTraits>;
using FileHandle = Owner<FileHandleTraits>;
using ToolhelpSnapshot = Owner<ToolhelpSnapshotTraits>;
using FindHandle = Owner<FindHandleTraits>;
using LibraryModule = Owner<ModuleTraits>;
using RegKey = Owner<RegKeyTraits>;
using CreatedDc = Owner<CreatedDcTraits>;
using GdiObject = Owner<GdiObjectTraits>;
using GlobalMemory = Owner<GlobalMemoryTraits>;
template <class T>
using HeapArray = Owner<HeapArrayTraits<T>>;

// An array of count T from the process heap, uninitialised; empty when the
// heap has no room or count * sizeof(T) does not fit a size_t.
template <class T>
HeapArray<T> AllocateHeapArray(size_t count) noexcept {
  if (count > static_cast<size_t>(-1) / sizeof(T)) return HeapArray<T>();
  return HeapArray<T>(static_cast<T*>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(T))));
}

// A process that CreateProcessA started: its thread handle is closed at
// once (nothing waits on the thread), its process handle goes to the owner
// given back.
inline KernelHandle ProcessOf(const PROCESS_INFORMATION& started) noexcept {
  const KernelHandle thread(started.hThread);
  return KernelHandle(started.hProcess);
}

// After a call that filled owner.put(): keeps the handle when status is
// ERROR_SUCCESS, else forgets what the slot holds without closing it (on
// Windows 9x a failed open does not promise a null handle). Gives status.
template <class Traits>
LONG KeepIfSucceeded(Owner<Traits>& owner, LONG status) noexcept {
  if (status != ERROR_SUCCESS) owner.release();
  return status;
}

// Global memory locked for the scope: GlobalLock on construction,
// GlobalUnlock on destruction when the lock was taken.
class GlobalLockScope {
 public:
  explicit GlobalLockScope(HGLOBAL memory) noexcept : memory_(memory), data_(memory ? GlobalLock(memory) : nullptr) {}
  ~GlobalLockScope() {
    if (data_) GlobalUnlock(memory_);
  }
  GlobalLockScope(const GlobalLockScope&) = delete;
  GlobalLockScope& operator=(const GlobalLockScope&) = delete;

  void* get() const noexcept { return data_; }
  explicit operator bool() const noexcept { return data_ != nullptr; }

 private:
  HGLOBAL memory_;
  void* data_;
};

// An object selected into a device context for the scope: the object it
// replaced is selected back on destruction, so the object can then be
// deleted.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectedObject() { SelectObject(dc_, previous_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A window's device context from GetDC, given back with ReleaseDC.
class WindowDc {
 public:
  explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

}  // namespace suite
