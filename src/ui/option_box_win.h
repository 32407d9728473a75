// A message box with one tick box under its text: the question of a yes/no
// message box with an option the user may take along (off at first).
#pragma once

#include <windows.h>

#include <string>

namespace korvane::ui {

// Shows the box, modal to `owner`, with caption, text and icon as a message
// box with `flags` would show them (MB_YESNO with an MB_ICON* icon), and the
// tick box `option` with control id `optionId` below the text. Returns IDYES
// or IDNO; `*ticked` is the tick box's state when the box was answered.
int AskWithCheckbox(HWND owner, const std::string& text, const std::string& caption,
                    unsigned flags, const std::string& option, int optionId, bool* ticked);
// The same with a second tick box (`option2`, id `option2Id`) under the first.
int AskWithCheckboxes(HWND owner, const std::string& text, const std::string& caption,
                      unsigned flags, const std::string& option, int optionId, bool* ticked,
                      const std::string& option2, int option2Id, bool* ticked2);

}  // namespace korvane::ui
