/*
 * Measures where the texts of a window's child controls are drawn and writes the result to the
 * file the hook names. Window::Handle compares messages with LayoutReportMessage and calls
 * WriteLayoutReport on a match; that runs MeasureLayout, which selects each child's font into one
 * shared DC and lets Measure work out the text area and pieces by control class. Rectangles are in
 * pixels of the window's client area, already scaled for DPI.
 */
#include "ui/layout_report_win.h"

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "common/wide_win.h"
#include "ui/controls_win.h"

namespace korvane::ui {
namespace {

std::wstring HookFile() {
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD n = GetEnvironmentVariableW(L"KORVANE_LAYOUT_REPORT", path, MAX_PATH * 2);
  // A path too long for the buffer makes the call return the size it needs, so the second test
  // treats it as no hook. Up to 519 characters fit beside the terminator.
  return n > 0 && n < MAX_PATH * 2 ? std::wstring(path, n) : std::wstring();
}

LayoutRect ToLayout(const RECT& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
          static_cast<int>(r.bottom - r.top)};
}

// The pieces of a one-line text: a run of ideographic spaces (U+3000) is a
// gap another control may fill. `x` is where the text starts.
std::vector<LayoutRect> LinePieces(HDC dc, const std::wstring& text, int x, int y, int height) {
  std::vector<LayoutRect> pieces;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != L'\x3000') ++end;
    if (end > start) {
      // The offset comes from measuring the whole prefix, gaps included. With glyphs 12 wide and x
      // = 10, two gap characters between two others give pieces at 10 and 10 + 36 = 46.
      SIZE before{}, piece{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(start), &before);
      GetTextExtentPoint32W(dc, text.c_str() + start, static_cast<int>(end - start), &piece);
      pieces.push_back({x + static_cast<int>(start ? before.cx : 0), y,
                        static_cast<int>(piece.cx), height});
    }
    start = end;
    while (start < text.size() && text[start] == L'\x3000') ++start;
  }
  return pieces;
}

int TextWidth(HDC dc, const std::wstring& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// x of a one-line text of `width` in `area` by the alignment.
int Aligned(const LayoutRect& area, int width, bool centre, bool right) {
  // A centred text wider than its area starts left of it: width 120 in an area of 100 at x 0 gives
  // -10, which the check reports as cut.
  if (centre) return area.x + (area.width - width) / 2;
  if (right) return area.right() - width;
  return area.x;
}

void Measure(HWND control, const RECT& place, HDC dc, LayoutControl* c) {
  wchar_t cls[64] = {};
  GetClassNameW(control, cls, 64);
  c->className = Narrow(cls);
  const std::wstring text = GetText(control);
  c->text = Narrow(text);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int line = metrics.tmHeight;
  const LayoutRect rect = ToLayout(place);
  c->rect = rect;
  c->area = rect;
  if (_wcsicmp(cls, L"Button") == 0) {
    const LONG type = style & BS_TYPEMASK;
    if (type == BS_GROUPBOX) {
      c->kind = LayoutKind::kGroup;
      // The caption stands on the frame's top line, a few pixels in.
      c->area = {rect.x + Scale(4), rect.y, rect.width - Scale(8), rect.height};
      if (!text.empty()) c->pieces = LinePieces(dc, text, rect.x + Scale(8), rect.y, line);
    } else if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON ||
               type == BS_RADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE) {
      // The box, then a gap, then the text, one line centred vertically.
      const int glyph = Scale(13) + Scale(4);
      c->area = {rect.x + glyph, rect.y, rect.width - glyph, rect.height};
      c->pieces = LinePieces(dc, text, c->area.x, rect.y + (rect.height - line) / 2, line);
    } else {
      // A push button's border and focus frame take a few pixels each side.
      c->area = {rect.x + Scale(3), rect.y + Scale(2), rect.width - Scale(6),
                 rect.height - Scale(4)};
      const int width = TextWidth(dc, text);
      if (!text.empty()) {
        c->pieces.push_back({Aligned(c->area, width, true, false),
                             rect.y + (rect.height - line) / 2, width, line});
      }
    }
  } else if (_wcsicmp(cls, L"Static") == 0) {
    const LONG type = style & SS_TYPEMASK;
    // An empty label, or one of another type such as an icon, keeps its rectangle but gets no
    // pieces: it can cover other texts and has none to be cut.
    if (text.empty() || (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT &&
                         type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)) {
      return;
    }
    const bool centre = type == SS_CENTER, right = type == SS_RIGHT;
    if ((style & SS_CENTERIMAGE) || type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) {
      const int y = (style & SS_CENTERIMAGE) ? rect.y + (rect.height - line) / 2 : rect.y;
      const int width = TextWidth(dc, text);
      const int x = Aligned(rect, width, centre, right);
      for (LayoutRect piece : LinePieces(dc, text, x, y, line)) c->pieces.push_back(piece);
    } else {
      // Word-wrapped at the label's width: the lines it needs.
      RECT calc{0, 0, rect.width, 0};
      // DT_CALCRECT draws nothing and sets calc to the space needed. The height grows with the
      // lines, and a word wider than the label widens the rectangle, so either can take the piece
      // out of the area.
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc,
                DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS |
                    ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
      const int width = static_cast<int>(calc.right);
      c->pieces.push_back({Aligned(rect, width, centre, right), rect.y, width,
                           static_cast<int>(calc.bottom)});
    }
  } else if (_wcsicmp(cls, L"Edit") == 0) {
    if (style & ES_MULTILINE) return;  // scrolls
    RECT format{};
    SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    RECT client{};
    GetClientRect(control, &client);
    POINT origin{0, 0};
    // EM_GETRECT answers in the edit's own client coordinates; this origin moves them into the
    // parent's, which the other rectangles use.
    MapWindowPoints(control, GetParent(control), &origin, 1);
    c->area = {static_cast<int>(origin.x + format.left), static_cast<int>(origin.y),
               static_cast<int>(format.right - format.left), static_cast<int>(client.bottom)};
    // A typed text scrolls sideways; what must fit is one line's height
    // (an empty box is measured with a digit).
    const int width = std::min(TextWidth(dc, text.empty() ? std::wstring(L"0") : text),
                               c->area.width);
    // With the width capped, only the height can fail: format.top 2 and a line of 16 end at 18,
    // which is cut in a client height of 17.
    c->pieces.push_back({Aligned(c->area, width, (style & ES_CENTER) != 0, (style & ES_RIGHT) != 0),
                         static_cast<int>(origin.y + format.top), width, line});
  }
}

}  // namespace

UINT LayoutReportMessage() {
  // The static reads the environment once, at the first call, so setting the variable later does
  // not turn the hook on. It also spares Window::Handle a lookup for each message it compares.
  static const UINT message =
      HookFile().empty() ? 0 : RegisterWindowMessageW(L"Korvane.LayoutReport");
  return message;
}

std::vector<LayoutControl> MeasureLayout(HWND window) {
  std::vector<LayoutControl> controls;
  HDC dc = GetDC(window);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    LayoutControl c;
    c.id = GetDlgCtrlID(child);
    // This is false too when the window itself is hidden, and the check then skips its controls.
    c.visible = IsWindowVisible(child) != FALSE;
    RECT place{};
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
    // A control answers null when it uses the system font.
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    Measure(child, place, dc, &c);
    SelectObject(dc, old);
    controls.push_back(c);
  }
  ReleaseDC(window, dc);
  return controls;
}

bool WriteLayoutReport(HWND window) {
  const std::wstring file = HookFile();
  if (file.empty()) return false;
  // A file that cannot be opened leaves the stream failed, and the result is false.
  std::ofstream out(file.c_str(), std::ios::binary | std::ios::trunc);
  out << FormatLayoutReport(MeasureLayout(window));
  return static_cast<bool>(out);
}

}  // namespace korvane::ui
