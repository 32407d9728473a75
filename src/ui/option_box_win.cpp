/*
 * Asks a yes/no question in a modal dialog with one or two tick boxes. AskWithCheckboxes fills a
 * BoxState on its stack and opens an empty dialog; BoxProc receives the state's address in
 * WM_INITDIALOG and has Build measure the texts, create the controls and size the window. The
 * answering command copies the ticks back into the state before the dialog ends. The state
 * outlives the dialog because the modal call returns only after it has closed. Sizes go through
 * Scale, so InitDpi should have run first.
 */
#include "ui/option_box_win.h"

#include <algorithm>

#include "platform/win_util.h"
#include "ui/controls_win.h"

namespace korvane::ui {
namespace {

// Carries the texts in and the ticks out. An empty option2 means there is no second tick box. The
// font is made in Build and deleted on WM_DESTROY.
struct BoxState {
  std::wstring text, caption, option, option2;
  unsigned flags = 0;
  int optionId = 0, option2Id = 0;
  bool ticked = false, ticked2 = false;
  HFONT font = nullptr;
};

// The icon bits form one number, not separate flags: MB_ICONWARNING (0x30) contains the bits of
// both MB_ICONERROR (0x10) and MB_ICONQUESTION (0x20), so the masked value is compared whole. Null
// means no icon, and then no sound either.
LPCWSTR IconFor(unsigned flags) {
  switch (flags & MB_ICONMASK) {
    case MB_ICONERROR: return IDI_ERROR;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONWARNING: return IDI_WARNING;
    case MB_ICONINFORMATION: return IDI_INFORMATION;
  }
  return nullptr;
}

// Takes final pixels, unlike CreateControls, because Build works from measured text. A null font
// leaves the control's own.
HWND Make(HWND dialog, const wchar_t* cls, const std::wstring& text, DWORD style, int id, int x,
          int y, int w, int h, HFONT font) {
  HWND control = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h,
                                 dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

// Lays the box out the way a message box does: icon at the left, the text
// beside it, the tick box under the text, the buttons at the bottom right.
void Build(HWND dialog, BoxState& state) {
  SetWindowTextW(dialog, state.caption.c_str());
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  // The system's message font already has its real size, so it is not passed through Scale.
  state.font = CreateFontIndirectW(&metrics.lfMessageFont);
  const int margin = Scale(12), gap = Scale(10);
  const int buttonW = Scale(88), buttonH = Scale(26);
  const LPCWSTR iconName = IconFor(state.flags);
  const int icon = iconName ? GetSystemMetrics(SM_CXICON) : 0;

  HDC dc = GetDC(dialog);
  // Text is measured with the font selected in the DC, so it must be the one the controls will
  // use. The old font goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, state.font);
  // Lines wrap at 420 design pixels; DT_CALCRECT then narrows the rectangle to the widest line and
  // sets its height. DT_NOPREFIX counts an "&" as a plain character, as SS_NOPREFIX shows it
  // below.
  RECT textRect{0, 0, Scale(420), 0};
  DrawTextW(dc, state.text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  RECT optionRect{0, 0, 0, 0}, option2Rect{0, 0, 0, 0};
  DrawTextW(dc, state.option.c_str(), -1, &optionRect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  if (!state.option2.empty()) {
    DrawTextW(dc, state.option2.c_str(), -1, &option2Rect,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);

  const int textX = margin + (icon ? icon + gap : 0);
  // The taller of text and icon counts, so a one-line text does not pull the tick box up beside
  // the icon.
  const int textW = textRect.right, textH = std::max<int>(textRect.bottom, icon);
  if (iconName) {
    HWND iconControl = Make(dialog, L"Static", L"", SS_ICON, -1, margin, margin, icon, icon, nullptr);
    SendMessageW(iconControl, STM_SETICON,
                 reinterpret_cast<WPARAM>(LoadIconW(nullptr, iconName)), 0);
  }
  Make(dialog, L"Static", state.text, SS_LEFT | SS_NOPREFIX, -1, textX, margin, textW,
       textRect.bottom, state.font);
  const int optionY = margin + textH + gap;
  // The extra 24 leaves room for the tick mark in front of the text; both boxes take the wider
  // one's width.
  const int optionW = std::max(optionRect.right, option2Rect.right) + Scale(24);
  Make(dialog, L"Button", state.option, BS_AUTOCHECKBOX | WS_TABSTOP, state.optionId, textX,
       optionY, optionW, Scale(20), state.font);
  int lastOptionY = optionY;
  if (!state.option2.empty()) {
    lastOptionY += Scale(24);
    Make(dialog, L"Button", state.option2, BS_AUTOCHECKBOX | WS_TABSTOP, state.option2Id, textX,
         lastOptionY, optionW, Scale(20), state.font);
  }
  // At 96 DPI with a 32-pixel icon, a shorter text and one option: optionY is 12 + 32 + 10 = 54,
  // buttonsY is 54 + 20 + 10 + 4 = 88 and clientH is 88 + 26 + 12 = 126. A second option adds 24
  // to the last two.
  const int buttonsY = lastOptionY + Scale(20) + gap + Scale(4);
  const int clientW = std::max({textX + textW, textX + optionW, 2 * buttonW + gap}) + margin;
  const int clientH = buttonsY + buttonH + margin;
  Make(dialog, L"Button", L"是(&Y)", BS_DEFPUSHBUTTON | WS_TABSTOP, IDYES,
       clientW - margin - 2 * buttonW - gap, buttonsY, buttonW, buttonH, state.font);
  Make(dialog, L"Button", L"否(&N)", BS_PUSHBUTTON | WS_TABSTOP, IDNO, clientW - margin - buttonW,
       buttonsY, buttonW, buttonH, state.font);

  // The sums above are for the client area; the frame and caption are added here, as SetWindowPos
  // takes the outer size.
  RECT frame{0, 0, clientW, clientH};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  // Centred on the owner, as a message box is.
  RECT owner{};
  HWND ownerWindow = GetWindow(dialog, GW_OWNER);
  if (!ownerWindow || !GetWindowRect(ownerWindow, &owner)) {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
  }
  SetWindowPos(dialog, nullptr, owner.left + (owner.right - owner.left - w) / 2,
               owner.top + (owner.bottom - owner.top - h) / 2, w, h, SWP_NOZORDER);
  // Otherwise the dialog would start on its first tab stop, a tick box, and not on the Yes button.
  SetFocus(GetDlgItem(dialog, IDYES));
  if (iconName) MessageBeep(state.flags & MB_ICONMASK);
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // `state` was read before this store and is still null here, so Build gets lParam directly.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      Build(dialog, *reinterpret_cast<BoxState*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Esc and the close button arrive as IDCANCEL and count as No. Tick box clicks come here too
      // and are passed over, so the option ids must differ from these three.
      if (!state || (id != IDYES && id != IDNO && id != IDCANCEL)) return FALSE;
      // Read before EndDialog, because the controls no longer exist when the modal call returns.
      state->ticked = IsDlgButtonChecked(dialog, state->optionId) == BST_CHECKED;
      state->ticked2 = !state->option2.empty() &&
                       IsDlgButtonChecked(dialog, state->option2Id) == BST_CHECKED;
      EndDialog(dialog, id == IDYES ? IDYES : IDNO);
      return TRUE;
    }
    case WM_DESTROY:
      if (state && state->font) DeleteObject(state->font);
      if (state) state->font = nullptr;
      return FALSE;
  }
  return FALSE;
}

}  // namespace

int AskWithCheckbox(HWND owner, const std::string& text, const std::string& caption,
                    unsigned flags, const std::string& option, int optionId, bool* ticked) {
  // The empty second option keeps Build from making a second box and BoxProc from reading one.
  return AskWithCheckboxes(owner, text, caption, flags, option, optionId, ticked, "", 0, nullptr);
}

int AskWithCheckboxes(HWND owner, const std::string& text, const std::string& caption,
                      unsigned flags, const std::string& option, int optionId, bool* ticked,
                      const std::string& option2, int option2Id, bool* ticked2) {
  BoxState state;
  state.option2 = Wide(option2);
  state.option2Id = option2Id;
  state.text = Wide(text);
  state.caption = Wide(caption);
  state.option = Wide(option);
  state.flags = flags;
  state.optionId = optionId;
  // An empty dialog template: the controls are made when the box opens,
  // sized to the text in the system's message font.
  struct alignas(4) Template {
    // The three words must follow the header directly; zeros mean no menu, the standard dialog
    // class and no title. The template has to start on a 4-byte boundary.
    DLGTEMPLATE dialog;
    WORD menu, windowClass, title;
  } box{};
  box.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  box.dialog.dwExtendedStyle = WS_EX_DLGMODALFRAME;
  const INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &box.dialog, owner,
                                                 BoxProc, reinterpret_cast<LPARAM>(&state));
  // A tick counts only with Yes: ticking the box and answering No reports false. If the dialog
  // can't be opened, the answer is not IDYES either, so the caller gets IDNO and no ticks.
  if (ticked) *ticked = answer == IDYES && state.ticked;
  if (ticked2) *ticked2 = answer == IDYES && state.ticked2;
  return answer == IDYES ? IDYES : IDNO;
}

}  // namespace korvane::ui
