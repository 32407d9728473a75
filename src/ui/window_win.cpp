#include "ui/window_win.h"

#include "ui/layout_report_win.h"

#include "platform/win_util.h"

namespace korvane::ui {

Window::~Window() { Destroy(); }

void Window::Destroy() {
  if (window_) DestroyWindow(window_);
}

void Window::BringToFront() {
  if (!window_) return;
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
  // SetForegroundWindow may only flash the taskbar button when another
  // program is in front; raising it in the z-order works either way.
  BringWindowToTop(window_);
}

bool Window::CreateFrame(HINSTANCE instance, HWND owner, const Frame& frame) {
  RegisterWindowClass(instance, frame.className, WindowProc, frame.icon, frame.smallIcon);
  const Placement& at = frame.place;
  // A menu bar takes its height from the client area: the window is made
  // as much taller, so that every control keeps its place and the design's
  // space. The bar comes with the window, at its final size and place: a
  // window resized or moved after its controls exist costs a round of
  // messages to each.
  RECT plain{0, 0, 0, 0}, withMenu{0, 0, 0, 0};
  AdjustWindowRectEx(&plain, frame.style, FALSE, frame.exStyle);
  AdjustWindowRectEx(&withMenu, frame.style, TRUE, frame.exStyle);
  const int width = Scale(at.width);
  const int clientHeight = Scale(at.height) - (plain.bottom - plain.top);
  int height = Scale(at.height);
  if (frame.menu) height += (withMenu.bottom - withMenu.top) - (plain.bottom - plain.top);
  int x = Scale(at.x), y = Scale(at.y);
  if (frame.centred) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + ((work.right - work.left) - width) / 2;
    y = work.top + ((work.bottom - work.top) - height) / 2;
  }
  CreateWindowExW(frame.exStyle, frame.className, Wide(frame.title).c_str(), frame.style, x, y,
                  width, height, owner, frame.menu, instance, this);
  if (window_ && frame.menu) {
    // A bar of another height than the system's (one that wraps, say):
    // corrected now.
    RECT client{}, outer{};
    GetClientRect(window_, &client);
    const int off = clientHeight - (client.bottom - client.top);
    if (off != 0) {
      GetWindowRect(window_, &outer);
      SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left,
                   outer.bottom - outer.top + off, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return window_ != nullptr;
}

bool Window::CreateOwnedFrame(HINSTANCE instance, HWND owner, const Frame& frame) {
  Frame owned = frame;
  if (owner) {
    owned.icon = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICON));
    owned.smallIcon = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICONSM));
  }
  if (!CreateFrame(instance, owner, owned)) return false;
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  return true;
}

LRESULT CALLBACK Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  ++self->busy_;
  const LRESULT result = self->Handle(message, wParam, lParam);
  --self->busy_;
  return result;
}

LRESULT Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = window_;  // a handler may destroy the window
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      if (lParam) OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
      return 0;
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case kMsgLabelPressed:
      OnLabelPressed(static_cast<int>(wParam), lParam != 0);
      return 0;
    case WM_CLOSE:
      if (OnClose()) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      // Controls of a table have their colours; others are black on white.
      HBRUSH brush = ControlColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      if (brush) return reinterpret_cast<LRESULT>(brush);
      SetBkColor(reinterpret_cast<HDC>(wParam), kWhite);
      return reinterpret_cast<LRESULT>(Brush(kWhite));
    }
  }
  // The test hook of ui/layout_report_win.h (0 while it is off).
  if (message != 0 && message == LayoutReportMessage()) return WriteLayoutReport(window) ? 1 : 0;
  LRESULT result = 0;
  if (OnMessage(message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace korvane::ui
