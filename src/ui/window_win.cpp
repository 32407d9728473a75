#include "ui/window_win.h"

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
  CreateWindowExW(frame.exStyle, frame.className, Wide(frame.title).c_str(), frame.style,
                  Scale(at.x), Scale(at.y), Scale(at.width), Scale(at.height), owner, nullptr,
                  instance, this);
  if (window_ && frame.menu) {
    // The menu bar takes its height from the client area: grow the window by
    // as much, so that every control keeps its place and the design's space.
    RECT before{}, after{}, outer{};
    GetClientRect(window_, &before);
    SetMenu(window_, frame.menu);
    GetClientRect(window_, &after);
    GetWindowRect(window_, &outer);
    const int grow = (before.bottom - before.top) - (after.bottom - after.top);
    if (grow > 0) {
      SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left,
                   outer.bottom - outer.top + grow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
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
  LRESULT result = 0;
  if (OnMessage(message, wParam, lParam, &result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace korvane::ui
