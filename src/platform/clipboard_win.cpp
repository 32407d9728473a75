#include "platform/clipboard_win.h"

#include <cstring>

#include "common/text.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

// Another program (a clipboard manager, a remote-desktop client) may hold
// the clipboard for a moment: a few short retries before giving up.
constexpr int kOpenAttempts = 10;
constexpr DWORD kOpenRetryMs = 20;
// zh-CN: tells readers of CF_TEXT that its bytes are GBK.
constexpr LCID kGbkLocale = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED),
                                     SORT_DEFAULT);

// Global memory as the clipboard takes it; freed unless handed over.
class ClipboardBlock {
 public:
  ClipboardBlock(const void* bytes, size_t size) {
    memory_ = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory_) return;
    void* target = GlobalLock(memory_);
    if (!target) {
      GlobalFree(memory_);
      memory_ = nullptr;
      return;
    }
    std::memcpy(target, bytes, size);
    GlobalUnlock(memory_);
  }
  ~ClipboardBlock() {
    if (memory_) GlobalFree(memory_);
  }
  ClipboardBlock(const ClipboardBlock&) = delete;
  ClipboardBlock& operator=(const ClipboardBlock&) = delete;

  explicit operator bool() const { return memory_ != nullptr; }
  // Hands the block to the clipboard; it owns it from then on.
  bool PutAs(UINT format) {
    if (!memory_ || !SetClipboardData(format, memory_)) return false;
    memory_ = nullptr;
    return true;
  }

 private:
  HGLOBAL memory_ = nullptr;
};

bool OpenWithRetries(HWND owner) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (attempt > 0) Sleep(kOpenRetryMs);
    if (OpenClipboard(owner)) return true;
  }
  return false;
}

}  // namespace

bool WinClipboard::PutText(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  const std::string gbk = Utf8ToGbk(utf8);
  const LCID locale = kGbkLocale;
  // Terminating zeros included.
  ClipboardBlock unicode(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  ClipboardBlock ansi(gbk.c_str(), gbk.size() + 1);
  ClipboardBlock localeBlock(&locale, sizeof locale);
  if (!unicode || !ansi || !localeBlock) return false;

  if (!OpenWithRetries(owner_)) return false;
  bool ok = EmptyClipboard() != 0;
  ok = ok && unicode.PutAs(CF_UNICODETEXT);
  ok = ok && ansi.PutAs(CF_TEXT);
  if (ok) localeBlock.PutAs(CF_LOCALE);  // a hint only; its failure is no failure
  CloseClipboard();
  return ok;
}

}  // namespace korvane
