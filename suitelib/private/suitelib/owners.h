// Owners of Win32 handles: one type per handle kind, each naming its own
// close call, closed in the destructor, never copied (moving is allowed).
#pragma once

#include <windows.h>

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

// Kernel objects whose failure value is null: processes, threads, mutexes,
// events, file mappings.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { CloseHandle(h); }
};
// Files, whose failure value is INVALID_HANDLE_VALUE.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) noexcept { CloseHandle(h); }
};
// Toolhelp snapshots (CreateToolhelp32Snapshot), whose failure value is
// INVALID_HANDLE_VALUE too.
struct ToolhelpSnapshotTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) noexcept { CloseHandle(h); }
};
struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) noexcept { FindClose(h); }
};
struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { FreeLibrary(h); }
};
struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { RegCloseKey(h); }
};
// Device contexts made with CreateDC (not those got with GetDC).
struct CreatedDcTraits {
  using Handle = HDC;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { DeleteDC(h); }
};
struct GdiObjectTraits {
  using Handle = HGDIOBJ;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { DeleteObject(h); }
};

// An array of T from the process heap (HeapAlloc on GetProcessHeap()).
template <class T>
struct HeapArrayTraits {
  using Handle = T*;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { HeapFree(GetProcessHeap(), 0, h); }
};

// Memory from GlobalAlloc.
struct GlobalMemoryTraits {
  using Handle = HGLOBAL;
  static Handle Invalid() noexcept { return nullptr; }
  static void Close(Handle h) noexcept { GlobalFree(h); }
};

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
