// Building blocks of the panel's windows: DPI scaling, fonts, colours, a
// control table built by one loop (list views included), a menu table,
// action labels and input filters.
#pragma once

#include <windows.h>

#include <string>

namespace korvane::ui {

// Posted to a label's parent when an action label is pressed:
// wParam = control id, lParam = 0 for the left button, 1 for the right.
constexpr UINT kMsgLabelPressed = WM_APP + 1;

// Design sizes are pixels at 96 DPI; the windows are DPI-aware, so every
// place, size and font height goes through Scale().
void InitDpi();
int Dpi();
int Scale(int designPixels);

// "微软雅黑" (GB2312 charset) of the given design height (LOGFONT height
// -height), cached for the process's lifetime.
HFONT Font(int height = 12, bool italic = false, bool bold = false);

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kLightGrey = RGB(0xEC, 0xEC, 0xEC);
constexpr COLORREF kLineGrey = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF kTeal = RGB(0x00, 0x80, 0x80);
constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF kDarkRed = RGB(0x80, 0x00, 0x00);
HBRUSH Brush(COLORREF colour);  // cached

enum class Kind {
  kButton,
  kCheckbox,     // flat, black on white
  kGroupBox,
  kLabel,        // static text
  kActionLabel,  // static text that reports presses (kMsgLabelPressed) and shows the hand cursor
  kNumberBox,    // borderless edit, centred, black on #ECECEC, only digits and '-' can be typed
  kTextBox,      // the same edit, any character
  kPasswordBox,  // a text box that masks its text
  kLine,         // a filled rectangle of the background colour
  kListView,     // report-view list, whole-row single selection, no header; columns in `columns`
};

// One column of a list view: UTF-8 title, width in design pixels (0: the
// column holds data that is kept, not shown).
struct ListColumn {
  const char* title;
  int width;
};

enum Align : unsigned { kLeft = 0, kCenter = 1, kRight = 2, kVCenter = 4 };

// One row of a window's control table. `name` is the control's name on the
// designer's sheet, so a control is found by its role (the id) and by the
// name the design uses.
struct ControlSpec {
  int id;
  const char* name;
  Kind kind;
  const wchar_t* text;
  int x, y, width, height;  // design pixels, relative to the table's origin
  COLORREF foreground = kBlack;
  COLORREF background = kWhite;
  int fontHeight = 12;
  bool italic = false;
  unsigned align = kLeft;
  DWORD extraStyle = 0;
  const ListColumn* columns = nullptr;  // kListView only
  int columnCount = 0;
  DWORD exStyle = 0;
};

// Creates the controls of a table as children of `parent`, offset by the
// design point (originX, originY). Returns the last control created.
HWND CreateControls(HWND parent, const ControlSpec* specs, size_t count, int originX = 0,
                    int originY = 0);
template <size_t N>
HWND CreateControls(HWND parent, const ControlSpec (&specs)[N], int originX = 0, int originY = 0) {
  return CreateControls(parent, specs, N, originX, originY);
}

// Colours a control from its table entry; call from WM_CTLCOLORSTATIC /
// WM_CTLCOLOREDIT / WM_CTLCOLORBTN. Returns the brush, or nullptr when the
// control has no colours of ours.
HBRUSH ControlColours(HDC dc, HWND control);
// Gives a control other colours (a warning in the status line) and repaints it.
void RecolourControl(HWND control, COLORREF fg, COLORREF bg);

// Which typed characters an edit box accepts; control characters (Backspace
// and the like) always pass.
using CharFilter = bool (*)(wchar_t typed, HWND edit);
void SetCharFilter(HWND edit, CharFilter filter);
bool IntegerChar(wchar_t typed, HWND edit);  // digits and '-'

// A menu bar as one table: a kMenu row starts a menu of the bar and the
// kItem rows after it are its items (command id = the WM_COMMAND id). Texts
// carry their access keys ("服务端(&S)"), so Alt + letter works.
enum class MenuLevel { kMenu, kItem, kSeparator };
struct MenuSpec {
  MenuLevel level;
  const wchar_t* text;
  int command = 0;
};
HMENU CreateMenuBar(const MenuSpec* specs, size_t count);
template <size_t N>
HMENU CreateMenuBar(const MenuSpec (&specs)[N]) {
  return CreateMenuBar(specs, N);
}

// Registers a window class with a white background and the arrow cursor,
// once (later calls find it registered). Icons are optional.
void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc,
                         HICON icon = nullptr, HICON smallIcon = nullptr);

std::wstring GetText(HWND window);
void SetText(HWND window, const std::wstring& text);

}  // namespace korvane::ui
