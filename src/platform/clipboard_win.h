#pragma once

#include <windows.h>

#include "platform/clipboard.h"

namespace korvane {

// Puts text as CF_UNICODETEXT (what Unicode programs paste) and as CF_TEXT
// in the program's GBK code page, marked with the Chinese locale, for older
// programs.
class WinClipboard : public Clipboard {
 public:
  explicit WinClipboard(HWND owner) : owner_(owner) {}
  bool PutText(const std::string& utf8) override;

 private:
  HWND owner_;
};

}  // namespace korvane
