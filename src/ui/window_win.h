// The base of every window of the panel: class registration, the user-data
// set-up that ties an HWND to its object, default colours for the controls
// of a control table, DPI-scaled frames and virtual handlers. A window
// overrides the handlers it needs and builds its controls from its table in
// OnCreate.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "platform/message_pump_win.h"
#include "ui/controls_win.h"

namespace korvane::ui {

// A window's place and outer size in design pixels (border and title bar
// included; a menu bar adds its own height).
struct Placement {
  int x, y, width, height;
};

// Where and how a window appears.
struct Frame {
  const wchar_t* className;
  const char* title;  // UTF-8
  DWORD style;
  Placement place;
  DWORD exStyle = 0;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HMENU menu = nullptr;  // a menu bar; the window then owns it
  bool centred = false;  // placed in the middle of the work area (`place` gives the size)
};

class Window {
 public:
  Window() = default;
  virtual ~Window();  // destroys the window if it is still open
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND handle() const { return window_; }
  bool IsOpen() const { return window_ != nullptr; }
  // A handler of this window is running further up the stack (a long
  // operation that pumps messages), so the object must live on.
  bool busy() const { return busy_ > 0; }
  // Keeps the object alive (busy) while code outside the window's own
  // handlers calls into it and may pump messages: a close meanwhile
  // destroys the window, never the object under the call.
  class Hold {
   public:
    explicit Hold(Window& window) : window_(window) { ++window_.busy_; }
    ~Hold() { --window_.busy_; }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    Window& window_;
  };
  HWND Item(int id) const { return GetDlgItem(window_, id); }

  // Restores the window when minimised and raises it above the others.
  void BringToFront();
  void Destroy();

 protected:
  // Registers the class (once) and creates the window; OnCreate runs inside.
  bool CreateFrame(HINSTANCE instance, HWND owner, const Frame& frame);
  // The same for a window owned by another of the panel's windows: it takes
  // the owner's icons (the frame's own, without an owner) and is shown.
  bool CreateOwnedFrame(HINSTANCE instance, HWND owner, const Frame& frame);

  virtual void OnCreate() {}
  virtual void OnCommand(int /*id*/, int /*code*/) {}
  virtual void OnNotify(const NMHDR& /*header*/) {}
  virtual void OnTimer(UINT_PTR /*timerId*/) {}
  // An action label was pressed (ui::Kind::kActionLabel).
  virtual void OnLabelPressed(int /*id*/, bool /*rightButton*/) {}
  // The user closes the window; returns false to keep it open.
  virtual bool OnClose() { return true; }
  // The window is being destroyed; its controls still exist.
  virtual void OnDestroy() {}
  // Any other message; returns true with `result` set when handled.
  virtual bool OnMessage(UINT /*message*/, WPARAM, LPARAM, LRESULT* /*result*/) { return false; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  int busy_ = 0;
};

// The message pump lives in platform/ so that the waits there (the restart
// wait) use the same one; windows find it here.
using korvane::DispatchOne;
using korvane::PumpPending;

}  // namespace korvane::ui
