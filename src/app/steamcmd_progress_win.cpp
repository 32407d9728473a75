/*
 * Fetches SteamCMD on a worker thread and shows how far it has got in a small window owned by the
 * caller's. The worker's callback stores stage and byte counts in a shared Progress and posts a
 * refresh, and the window then reads those values on its own thread. Cancelling travels the other
 * way: the window sets a flag, and the callback returns false the next time the worker calls it.
 * An event marks the end of the work, and only after the join are the result read and the window
 * destroyed.
 */
#include "app/steamcmd_progress_win.h"

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/win_util.h"
#include "ui/window_win.h"

namespace korvane {
namespace {

constexpr wchar_t kClass[] = L"KorvaneSteamCmdProgress";
// Carries no data: the handler reads Progress, so a late refresh still draws the newest values.
constexpr UINT kMsgRefresh = WM_APP + 20;
constexpr int kIdText = 100;
constexpr int kIdBar = 101;
// IDCANCEL is also what the dialog manager sends for Escape, so a pump that handles dialog keys
// gives that key the button's path.
constexpr int kIdCancel = IDCANCEL;
constexpr int kWidth = 420;
constexpr int kHeight = 150;

// Shared between the worker and the window.
struct Progress {
  // Each field is atomic by itself, not the group: a refresh may pair a new received with an old
  // total, which Refresh must tolerate.
  std::atomic<int> stage{static_cast<int>(SteamCmdStage::kManifest)};
  std::atomic<uint64_t> received{0};
  std::atomic<uint64_t> total{0};
  // Set on the window's thread and never cleared, so a cancel cannot be taken back.
  std::atomic<bool> cancelled{false};
};

// Counts in units of 1024 * 1024 bytes: 1572864 gives "1.5 MB".
std::wstring Megabytes(uint64_t bytes) {
  wchar_t buffer[32];
  swprintf(buffer, 32, L"%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return buffer;
}

const ui::ControlSpec kControls[] = {
    {kIdText, "", ui::Kind::kLabel, L"", 16, 14, kWidth - 40, 22},
    {kIdCancel, "", ui::Kind::kButton, L"取消", kWidth - 24 - 80, 72, 80, 26},
};

// The window of the download: a line of text, a bar and a cancel button.
// Closing it means cancelling; it goes when the worker is done.
class ProgressWindow : public ui::Window {
 public:
  explicit ProgressWindow(Progress& progress) : progress_(progress) {}

  bool Create(HINSTANCE instance, HWND owner) {
    RECT ownerRect{};
    GetWindowRect(owner, &ownerRect);
    const ui::Frame frame{kClass, " SteamCMD", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          {0, 0, kWidth, kHeight}, WS_EX_DLGMODALFRAME};
    if (!CreateFrame(instance, owner, frame)) return false;
    const int w = ui::Scale(kWidth), h = ui::Scale(kHeight);
    // Centres on the owner: with its edges at 100 and 1100 and w at 420, left is 100 + (1000 -
    // 420) / 2 = 390.
    SetWindowPos(handle(), nullptr, ownerRect.left + ((ownerRect.right - ownerRect.left) - w) / 2,
                 ownerRect.top + ((ownerRect.bottom - ownerRect.top) - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(handle(), SW_SHOWNORMAL);
    UpdateWindow(handle());
    return true;
  }
  // Posted by the worker thread.
  void PostRefresh() { PostMessageW(handle(), kMsgRefresh, 0, 0); }

 private:
  void OnCreate() override {
    ui::CreateControls(handle(), kControls);
    // The bar is the one control of no table kind.
    HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, ui::Scale(16),
                               ui::Scale(42), ui::Scale(kWidth - 40), ui::Scale(18), handle(),
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdBar)), nullptr,
                               nullptr);
    // A thousand steps make the bar move by tenths of a percent.
    SendMessageW(bar, PBM_SETRANGE32, 0, 1000);
    Refresh();
  }
  void OnCommand(int id, int) override {
    if (id != kIdCancel) return;
    progress_.cancelled = true;
    EnableWindow(Item(kIdCancel), FALSE);
    Refresh();
  }
  // The worker may still post to this handle, so closing only asks for the cancel and leaves the
  // window in place.
  bool OnClose() override {
    progress_.cancelled = true;
    Refresh();
    return false;
  }
  bool OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) override {
    if (message != kMsgRefresh) return false;
    Refresh();
    *result = 0;
    return true;
  }
  void Refresh() {
    const uint64_t received = progress_.received, total = progress_.total;
    std::wstring text;
    // Tested before the stage, so progress arriving after a cancel does not replace this text.
    if (progress_.cancelled) {
      text = L"正在取消...";
    } else if (progress_.stage == static_cast<int>(SteamCmdStage::kManifest)) {
      text = L"正在从 Valve 获取 SteamCMD 下载清单...";
    } else {
      text = L"正在下载 SteamCMD: " + Megabytes(received) +
             (total ? L" / " + Megabytes(total) : std::wstring());
    }
    SetDlgItemTextW(handle(), kIdText, text.c_str());
    // An unknown total (0) keeps the bar empty, and received is capped at total. Multiplying first
    // keeps the fraction: 30 of 120 gives 30000 / 120 = 250.
    const int permille =
        total ? static_cast<int>((received > total ? total : received) * 1000 / total) : 0;
    SendDlgItemMessageW(handle(), kIdBar, PBM_SETPOS, static_cast<WPARAM>(permille), 0);
  }

  Progress& progress_;
};

}  // namespace

SteamCmdFetchResult DownloadSteamCmdWithProgress(HINSTANCE instance, HWND owner,
                                                 const std::string& dataDir,
                                                 const std::string& manifestUrl,
                                                 HttpClient& http) {
  Progress progress;
  // Manual reset: once set it stays set, so the wait after a WM_QUIT cannot miss it.
  UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!done) return Failed<SteamCmdFetchResult>(ErrorCode::kSystem, "无法启动下载");

  // An owner that was already disabled is left so at the end.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  ProgressWindow window(progress);
  const bool shown = window.Create(instance, owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);

  SteamCmdFetchResult result;
  // The lambda uses this function's locals by reference, so no path may return before the join.
  std::thread worker([&] {
    result = EnsureSteamCmd(dataDir, manifestUrl, http,
                            [&](SteamCmdStage stage, uint64_t received, uint64_t total) {
                              progress.stage = static_cast<int>(stage);
                              progress.received = received;
                              progress.total = total;
                              // Posted, not sent: the worker never waits for this thread, which
                              // may itself be blocked waiting for the worker.
                              if (shown) window.PostRefresh();
                              return !progress.cancelled.load();
                            });
    SetEvent(done.get());
  });

  // Pump until the worker is done. When the program is asked to end
  // meanwhile (WM_QUIT, posted again for the main loop), the download is
  // cancelled and only waited for.
  HANDLE waitOn = done.get();
  for (;;) {
    const DWORD r = MsgWaitForMultipleObjects(1, &waitOn, FALSE, INFINITE, QS_ALLINPUT);
    // WAIT_OBJECT_0 + 1 means messages are waiting; the event or a failed wait leaves the loop.
    if (r != WAIT_OBJECT_0 + 1) break;
    if (!ui::PumpPending()) {
      progress.cancelled = true;
      WaitForSingleObject(waitOn, INFINITE);
      break;
    }
  }
  worker.join();

  // Enabled before the progress window goes; otherwise Windows would pass the activation to some
  // other window.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  window.Destroy();
  if (owner) SetForegroundWindow(owner);
  // A cancel that came too late to stop a successful fetch leaves the success standing.
  if (!result.ok() && progress.cancelled) {
    result.code = ErrorCode::kCancelled;
    result.detail = "下载已被取消";
  }
  return result;
}

}  // namespace korvane
