#include "app/steamcmd_progress_win.h"

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "app/ui_win.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

constexpr wchar_t kClass[] = L"KorvaneSteamCmdProgress";
constexpr UINT kMsgRefresh = WM_APP + 20;
constexpr int kIdText = 100;
constexpr int kIdBar = 101;
constexpr int kIdCancel = IDCANCEL;
constexpr int kWidth = 420;
constexpr int kHeight = 150;

// Shared between the worker and the window.
struct Progress {
  std::atomic<int> stage{static_cast<int>(SteamCmdStage::kManifest)};
  std::atomic<uint64_t> received{0};
  std::atomic<uint64_t> total{0};
  std::atomic<bool> cancelled{false};
  HWND window = nullptr;
};

std::wstring Megabytes(uint64_t bytes) {
  wchar_t buffer[32];
  swprintf(buffer, 32, L"%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buffer;
}

void Refresh(HWND window, const Progress& p) {
  const uint64_t received = p.received, total = p.total;
  std::wstring text;
  if (p.cancelled) {
    text = L"正在取消...";
  } else if (p.stage == static_cast<int>(SteamCmdStage::kManifest)) {
    text = L"正在从 Valve 获取 SteamCMD 下载清单...";
  } else {
    text = L"正在下载 SteamCMD: " + Megabytes(received) +
           (total ? L" / " + Megabytes(total) : std::wstring());
  }
  SetDlgItemTextW(window, kIdText, text.c_str());
  const int permille =
      total ? static_cast<int>((received > total ? total : received) * 1000 / total) : 0;
  SendDlgItemMessageW(window, kIdBar, PBM_SETPOS, static_cast<WPARAM>(permille), 0);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* p = reinterpret_cast<Progress*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      break;
    }
    case kMsgRefresh:
      if (p) Refresh(window, *p);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kIdCancel && p) {
        p->cancelled = true;
        EnableWindow(GetDlgItem(window, kIdCancel), FALSE);
        Refresh(window, *p);
      }
      return 0;
    case WM_CLOSE:  // closing means cancelling; the window goes when the worker is done
      if (p) {
        p->cancelled = true;
        Refresh(window, *p);
      }
      return 0;
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wParam), ui::kWhite);
      return reinterpret_cast<LRESULT>(ui::Brush(ui::kWhite));
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateProgressWindow(HINSTANCE instance, HWND owner, Progress* progress) {
  ui::RegisterWindowClass(instance, kClass, WindowProc);
  RECT ownerRect{};
  GetWindowRect(owner, &ownerRect);
  const int w = ui::Scale(kWidth), h = ui::Scale(kHeight);
  const int x = ownerRect.left + ((ownerRect.right - ownerRect.left) - w) / 2;
  const int y = ownerRect.top + ((ownerRect.bottom - ownerRect.top) - h) / 2;
  HWND window = CreateWindowExW(WS_EX_DLGMODALFRAME, kClass, L" SteamCMD",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, w, h, owner, nullptr,
                                instance, progress);
  if (!window) return nullptr;
  auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id, int cx, int cy,
                   int cw, int ch) {
    HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, ui::Scale(cx),
                             ui::Scale(cy), ui::Scale(cw), ui::Scale(ch), window,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(ui::Font(12)), TRUE);
    return c;
  };
  child(L"STATIC", L"", SS_LEFT, kIdText, 16, 14, kWidth - 40, 22);
  HWND bar = child(PROGRESS_CLASSW, L"", 0, kIdBar, 16, 42, kWidth - 40, 18);
  SendMessageW(bar, PBM_SETRANGE32, 0, 1000);
  child(L"BUTTON", L"取消", BS_PUSHBUTTON | WS_TABSTOP, kIdCancel, kWidth - 24 - 80, 72, 80, 26);
  Refresh(window, *progress);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return window;
}

}  // namespace

SteamCmdFetchResult DownloadSteamCmdWithProgress(HINSTANCE instance, HWND owner,
                                                 const std::string& dataDir,
                                                 const std::string& manifestUrl,
                                                 HttpClient& http) {
  Progress progress;
  UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!done) return SteamCmdFetchResult{false, false, "无法启动下载"};

  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  progress.window = CreateProgressWindow(instance, owner, &progress);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);

  SteamCmdFetchResult result;
  std::thread worker([&] {
    result = EnsureSteamCmd(dataDir, manifestUrl, http,
                            [&](SteamCmdStage stage, uint64_t received, uint64_t total) {
                              progress.stage = static_cast<int>(stage);
                              progress.received = received;
                              progress.total = total;
                              if (progress.window) PostMessageW(progress.window, kMsgRefresh, 0, 0);
                              return !progress.cancelled.load();
                            });
    SetEvent(done.get());
  });

  // Pump until the worker is done. A WM_QUIT met here is put back for the
  // main loop once the download has been cancelled and has ended.
  bool quit = false;
  WPARAM quitCode = 0;
  HANDLE waitOn = done.get();
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(1, &waitOn, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = msg.wParam;
        progress.cancelled = true;
        continue;
      }
      if (progress.window && IsDialogMessageW(progress.window, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  worker.join();

  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (progress.window) {
    HWND window = progress.window;
    progress.window = nullptr;
    DestroyWindow(window);
  }
  if (owner) SetForegroundWindow(owner);
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
  if (!result.present && progress.cancelled) result.error = "下载已被取消";
  return result;
}

}  // namespace korvane
