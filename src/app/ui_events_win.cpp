/*
 * Opens, appends to and closes the log on each call, so no handle is held between events, and a
 * failure drops the line silently.
 */
#include "app/ui_events_win.h"

#include "platform/win_util.h"

namespace korvane {

void RecordUiEvent(const std::string& line) {
  wchar_t path[MAX_PATH * 2];
  const DWORD n = GetEnvironmentVariableW(L"KORVANE_UI_LOG", path, MAX_PATH * 2);
  // 0 means unset or empty; a value too long returns the size needed.
  if (n == 0 || n >= MAX_PATH * 2) return;
  UniqueHandle file(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace korvane
