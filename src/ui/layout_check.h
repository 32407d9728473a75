// The check that no control of a window covers another's text and that no
// text is cut, from a report of the window's controls: each control's
// rectangle, the area its text may use and where each piece of its text is
// drawn (as the program measured it with the control's own font). Texts
// are not compared with anything, so the check holds for any language.
#pragma once

#include <string>
#include <vector>

namespace korvane::ui {

struct LayoutRect {
  int x = 0, y = 0, width = 0, height = 0;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
};

// A control's kind as far as the check cares: a group box is a frame behind
// the controls inside it, so only its caption counts.
enum class LayoutKind { kGroup, kOther };

struct LayoutControl {
  int id = 0;
  std::string className;
  LayoutKind kind = LayoutKind::kOther;
  bool visible = true;
  LayoutRect rect;                 // in the window's client area
  LayoutRect area;                 // where its text may be drawn
  std::vector<LayoutRect> pieces;  // where its text is drawn (a gap of U+3000 splits it)
  std::string text;                // UTF-8, for the messages
};

// One line per control, then one line per text piece:
//   C <id> <class> <group 0|1> <visible 0|1> <x> <y> <w> <h> <ax> <ay> <aw> <ah> <text>
//   T <x> <y> <w> <h>
// Fields are separated by tabs; the text runs to the end of the line.
// Controls come in z-order, the top one first.
std::string FormatLayoutReport(const std::vector<LayoutControl>& controls);
std::vector<LayoutControl> ParseLayoutReport(const std::string& report);

// Every fault, one sentence each: a text piece outside its control's text
// area (cut), or a visible control above another (earlier in `controls`,
// which are in z-order, top first) over one of its text pieces (covered).
// Group boxes cover nothing; hidden controls neither cover nor are checked.
std::vector<std::string> FindLayoutFaults(const std::vector<LayoutControl>& controls);

}  // namespace korvane::ui
