// UTF-8 <-> UTF-16 at the Win32 call, and RAII for kernel handles, find
// handles and the COM apartment, this program's own path.
#pragma once

#include <windows.h>

#include <objbase.h>

#include <string>
#include <utility>

#include "common/wide_win.h"

namespace korvane {

// Owns one handle that `Close` releases; both NULL and INVALID_HANDLE_VALUE
// mean "none" (FindFirstFileW and CreateFileW fail with the second, most
// other calls with the first). Not copyable; moving hands the handle on.
template <typename Handle, auto Close>
class UniqueResource {
 public:
  UniqueResource() = default;
  explicit UniqueResource(Handle h) : h_(h) {}
  ~UniqueResource() { reset(); }
  UniqueResource(UniqueResource&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  UniqueResource& operator=(UniqueResource&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;

  Handle get() const { return h_; }
  bool valid() const { return h_ != nullptr && h_ != static_cast<Handle>(INVALID_HANDLE_VALUE); }
  explicit operator bool() const { return valid(); }
  Handle release() { return std::exchange(h_, nullptr); }
  void reset(Handle h = nullptr) {
    if (valid()) Close(h_);
    h_ = h;
  }

 private:
  Handle h_ = nullptr;
};

using UniqueHandle = UniqueResource<HANDLE, &CloseHandle>;
// A FindFirstFileW search, closed with FindClose (not CloseHandle).
using UniqueFindHandle = UniqueResource<HANDLE, &FindClose>;

// The full path of this program's .exe, however long.
inline std::string OwnExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return Narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

// COM on this thread (single-threaded apartment) for the object's lifetime;
// uninitialised on every way out, as each successful initialisation needs.
class ComApartment {
 public:
  ComApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (initialised_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

}  // namespace korvane
