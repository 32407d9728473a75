/*
 * Turns tables of controls and menu rows into Win32 windows and menus, and holds the fonts and
 * brushes they share. CreateControls walks a table, makes each control at its scaled place, then
 * sets its font, its colours and, for some kinds, a subclass procedure. Except for list views, the
 * colours wait in the control's user data until the parent answers a WM_CTLCOLOR message through
 * ControlColours. InitDpi has to run before the first control is made, since Scale and Font read
 * the g_dpi it sets. The two caches have no lock, so they are for one thread.
 */
#include "ui/controls_win.h"

#include <commctrl.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "platform/win_util.h"

namespace korvane::ui {
namespace {

int g_dpi = 96;

// A control's colours live in its user data (the system's control classes
// leave it to the program): both in one value, with a mark bit that no
// pointer has, so black on black is told apart from "none". Reading it stays
// in this process, where a window property is a trip to the window server
// under Wine; every paint of every control asks for them.
constexpr uint64_t kHasColours = 1ull << 63;

void SetColours(HWND control, COLORREF fg, COLORREF bg) {
  // Bits 0-31 take the background, bits 32-62 the text colour and bit 63 the mark. Black on
  // 0xECECEC is stored as 0x8000000000ECECEC.
  const uint64_t packed = kHasColours | (static_cast<uint64_t>(fg) << 32) | bg;
  SetWindowLongPtrW(control, GWLP_USERDATA, static_cast<LONG_PTR>(packed));
}

LRESULT CALLBACK ActionLabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 UINT_PTR, DWORD_PTR) {
  switch (message) {
    case WM_SETCURSOR:
      // TRUE ends the cursor handling here; passed on, the message would let another cursor
      // replace the hand.
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Posted, not sent, so the label is done with the click before the parent's handler runs,
      // and that handler may even destroy the label.
      PostMessageW(GetParent(window), kMsgLabelPressed,
                   static_cast<WPARAM>(GetDlgCtrlID(window)), message == WM_RBUTTONDOWN ? 1 : 0);
      return 0;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK FilterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR refData) {
  // Codes below 0x20, such as Backspace (0x08) or Ctrl+C (0x03), skip the filter. Returning 0
  // swallows a refused character before the edit box sees it.
  if (message == WM_CHAR && wParam >= 0x20) {
    auto filter = reinterpret_cast<CharFilter>(refData);
    if (filter && !filter(static_cast<wchar_t>(wParam), window)) return 0;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void SetUpListView(HWND list, const ControlSpec& s) {
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  // A list view paints from these settings, not from WM_CTLCOLOR answers. Its text has a
  // background of its own, which must match the list's or strips of another colour would show
  // behind the words.
  ListView_SetBkColor(list, s.background);
  ListView_SetTextBkColor(list, s.background);
  ListView_SetTextColor(list, s.foreground);
  for (int i = 0; i < s.columnCount; ++i) {
    // Held in a variable because pszText points into it until the insert returns.
    std::wstring title = Wide(s.columns[i].title);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = Scale(s.columns[i].width);
    column.pszText = title.data();
    column.iSubItem = i;
    ListView_InsertColumn(list, i, &column);
  }
}

// The procedure and this id together identify a subclass; setting the same pair again replaces its
// data and adds no second layer.
constexpr UINT_PTR kLabelSubclass = 1;
constexpr UINT_PTR kFilterSubclass = 2;

}  // namespace

void InitDpi() {
  HDC screen = GetDC(nullptr);
  // With 96 as the fallback, Scale returns design sizes unchanged.
  g_dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  if (g_dpi <= 0) g_dpi = 96;
}

int Dpi() { return g_dpi; }

// MulDiv rounds to the nearest pixel: at 120 DPI, 12 becomes 15 and 15 becomes 19 (from 18.75).
int Scale(int designPixels) { return MulDiv(designPixels, g_dpi, 96); }

HFONT Font(int height, bool italic, bool bold) {
  static std::map<std::tuple<int, bool, bool, int>, HFONT> cache;
  // The DPI is part of the key, so a font made before InitDpi is not handed out once the scale has
  // changed.
  auto key = std::make_tuple(height, italic, bold, g_dpi);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  HFONT font = CreateFontW(-Scale(height), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, FALSE,
                           FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"微软雅黑");
  cache[key] = font;
  return font;
}

// The handle is shared by every caller asking for this colour, so none of them may delete it.
HBRUSH Brush(COLORREF colour) {
  static std::map<COLORREF, HBRUSH> cache;
  auto it = cache.find(colour);
  if (it != cache.end()) return it->second;
  HBRUSH brush = CreateSolidBrush(colour);
  cache[colour] = brush;
  return brush;
}

bool IntegerChar(wchar_t typed, HWND) { return (typed >= L'0' && typed <= L'9') || typed == L'-'; }

void SetCharFilter(HWND edit, CharFilter filter) {
  // The filter travels as the subclass's reference data, so a second call swaps the filter, and a
  // null one lets every character through.
  SetWindowSubclass(edit, FilterProc, kFilterSubclass, reinterpret_cast<DWORD_PTR>(filter));
}

HWND CreateControls(HWND parent, const ControlSpec* specs, size_t count, int originX, int originY) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE));
  HWND last = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const ControlSpec& s = specs[i];
    const wchar_t* cls = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE | s.extraStyle;
    DWORD exStyle = 0;
    // kCenter wins if kRight is set too; kVCenter is a separate bit, applied below for labels.
    const DWORD staticAlign = (s.align & kCenter)  ? SS_CENTER
                              : (s.align & kRight) ? SS_RIGHT
                                                   : SS_LEFT;
    switch (s.kind) {
      case Kind::kButton:
        cls = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
      case Kind::kCheckbox:
        cls = L"BUTTON";
        style |= WS_TABSTOP | BS_AUTOCHECKBOX | BS_FLAT;
        break;
      case Kind::kGroupBox:
        cls = L"BUTTON";
        style |= BS_GROUPBOX;
        break;
      case Kind::kLabel:
        style |= staticAlign | ((s.align & kVCenter) ? SS_CENTERIMAGE : 0);
        break;
      case Kind::kActionLabel:
        // Without SS_NOTIFY a static control lets the mouse through to its parent, and
        // ActionLabelProc would see no presses.
        style |= staticAlign | SS_NOTIFY | ((s.align & kVCenter) ? SS_CENTERIMAGE : 0);
        break;
      case Kind::kNumberBox:
      case Kind::kTextBox:
      case Kind::kPasswordBox:
        cls = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL |
                 ((s.align & kCenter) ? ES_CENTER : (s.align & kRight) ? ES_RIGHT : ES_LEFT) |
                 (s.kind == Kind::kPasswordBox ? ES_PASSWORD : 0);
        break;
      case Kind::kLine:
        break;
      case Kind::kListView:
        cls = WC_LISTVIEWW;
        style |= WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL;
        break;
    }
    exStyle |= s.exStyle;
    // Origin and offset are added before scaling, so rounding happens once: at 120 DPI, 5 + 5
    // gives 13, while scaling each alone gives 6 + 6 = 12. For a child window the menu argument
    // carries the control id.
    HWND control = CreateWindowExW(exStyle, cls, s.text ? s.text : L"", style,
                                   Scale(originX + s.x), Scale(originY + s.y), Scale(s.width),
                                   Scale(s.height), parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(s.id)), instance,
                                   nullptr);
    // A row that fails is skipped and the rest are still built; `last` keeps the control before
    // it, or null if there was none.
    if (!control) continue;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(Font(s.fontHeight, s.italic)),
                 FALSE);
    if (s.kind == Kind::kListView) {
      SetUpListView(control, s);
    } else {
      SetColours(control, s.foreground, s.background);
    }
    if (s.kind == Kind::kActionLabel) SetWindowSubclass(control, ActionLabelProc, kLabelSubclass, 0);
    if (s.kind == Kind::kNumberBox) SetCharFilter(control, IntegerChar);
    // Replaces the edit control's default mask character with a round dot.
    if (s.kind == Kind::kPasswordBox) SendMessageW(control, EM_SETPASSWORDCHAR, L'\x25CF', 0);
    last = control;
  }
  return last;
}

HBRUSH ControlColours(HDC dc, HWND control) {
  const auto packed = static_cast<uint64_t>(GetWindowLongPtrW(control, GWLP_USERDATA));
  if (!(packed & kHasColours)) return nullptr;
  // The mask drops the mark bit, which the shift has moved to bit 31 and which is no part of the
  // colour.
  const auto fg = static_cast<COLORREF>((packed >> 32) & 0x7FFFFFFF);
  const auto bg = static_cast<COLORREF>(packed & 0xFFFFFFFF);
  SetTextColor(dc, fg);
  SetBkColor(dc, bg);
  SetBkMode(dc, OPAQUE);
  return Brush(bg);
}

void RecolourControl(HWND control, COLORREF fg, COLORREF bg) {
  SetColours(control, fg, bg);
  // The new colours show only when the control repaints and its parent asks ControlColours again.
  InvalidateRect(control, nullptr, TRUE);
}

HMENU CreateMenuBar(const MenuSpec* specs, size_t count) {
  HMENU bar = CreateMenu();
  HMENU menu = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const MenuSpec& s = specs[i];
    if (s.level == MenuLevel::kMenu) {
      // Later rows go into this popup until the next kMenu row; rows ahead of the first kMenu are
      // dropped. Once appended, the popup is destroyed along with the bar.
      menu = CreatePopupMenu();
      AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menu), s.text);
    } else if (menu) {
      AppendMenuW(menu, s.level == MenuLevel::kSeparator ? MF_SEPARATOR : MF_STRING,
                  static_cast<UINT_PTR>(s.command), s.text);
    }
  }
  return bar;
}

void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC proc, HICON icon,
                         HICON smallIcon) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // The first registration of a name stands: a later call's procedure and icons are ignored.
  if (GetClassInfoExW(instance, name, &wc)) return;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = Brush(kWhite);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

std::wstring GetText(HWND window) {
  int n = GetWindowTextLengthW(window);
  // One more character than the length, for the terminator: "abc" needs 4, the call reports 3
  // copied, and the resize cuts the string back to 3. A failed call reports 0 and gives an empty
  // string.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(window, text.data(), n + 1);
  text.resize(static_cast<size_t>(n > 0 ? n : 0));
  return text;
}

void SetText(HWND window, const std::wstring& text) { SetWindowTextW(window, text.c_str()); }

}  // namespace korvane::ui
