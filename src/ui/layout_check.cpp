/*
 * Carries a window's measured controls through a tab-separated text and looks for cut or covered
 * texts in them. FormatLayoutReport and ParseLayoutReport must agree on the field positions, and
 * both keep the order of the controls, which FindLayoutFaults reads as z-order. The check is plain
 * rectangle arithmetic and needs no window.
 */
#include "ui/layout_check.h"

#include <sstream>

namespace korvane::ui {
namespace {

// Shared edges count as inside, so a text that fills its area exactly is not cut.
bool Inside(const LayoutRect& inner, const LayoutRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

// The comparisons are strict, so rectangles that only touch do not overlap: x 0 width 10 beside x
// 10 gives 10 < 10, false.
bool Overlap(const LayoutRect& a, const LayoutRect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

std::string Describe(const LayoutControl& c) {
  return std::to_string(c.id) + " " + c.className + " \"" + c.text + "\"";
}

std::string RectText(const LayoutRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

}  // namespace

std::string FormatLayoutReport(const std::vector<LayoutControl>& controls) {
  std::ostringstream out;
  for (const LayoutControl& c : controls) {
    out << "C\t" << c.id << '\t' << c.className << '\t' << (c.kind == LayoutKind::kGroup ? 1 : 0)
        << '\t' << (c.visible ? 1 : 0);
    for (const LayoutRect& r : {c.rect, c.area}) {
      out << '\t' << r.x << '\t' << r.y << '\t' << r.width << '\t' << r.height;
    }
    std::string text = c.text;
    // A tab or line break in the text would shift the fields or start a new line, so each becomes
    // a space; the parsed text can therefore differ from the control's.
    for (char& ch : text) {
      if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    }
    out << '\t' << text << '\n';
    for (const LayoutRect& r : c.pieces) {
      out << "T\t" << r.x << '\t' << r.y << '\t' << r.width << '\t' << r.height << '\n';
    }
  }
  return out.str();
}

std::vector<LayoutControl> ParseLayoutReport(const std::string& report) {
  std::vector<LayoutControl> controls;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    size_t start = 0;
    // The text, last, may hold anything but a tab.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    // Runs for an empty line too, so fields[0] below always exists.
    fields.push_back(line.substr(start));
    auto number = [&](size_t i) { return i < fields.size() ? std::atoi(fields[i].c_str()) : 0; };
    // The tag, four properties and two rectangles of four numbers make 13 fields; the text is
    // field 13, counted from 0, and may be absent.
    if (fields[0] == "C" && fields.size() >= 13) {
      LayoutControl c;
      c.id = number(1);
      c.className = fields[2];
      c.kind = number(3) ? LayoutKind::kGroup : LayoutKind::kOther;
      c.visible = number(4) != 0;
      c.rect = {number(5), number(6), number(7), number(8)};
      c.area = {number(9), number(10), number(11), number(12)};
      if (fields.size() > 13) c.text = fields[13];
      controls.push_back(c);
    } else if (fields[0] == "T" && fields.size() >= 5 && !controls.empty()) {
      // A piece belongs to the control line read last; one ahead of any control is dropped.
      controls.back().pieces.push_back({number(1), number(2), number(3), number(4)});
    }
  }
  return controls;
}

std::vector<std::string> FindLayoutFaults(const std::vector<LayoutControl>& controls) {
  std::vector<std::string> faults;
  for (size_t at = 0; at < controls.size(); ++at) {
    const LayoutControl& c = controls[at];
    if (!c.visible) continue;
    for (const LayoutRect& piece : c.pieces) {
      if (!Inside(piece, c.area)) {
        faults.push_back(Describe(c) + ": text cut, drawn at " + RectText(piece) +
                         " but has only " + RectText(c.area));
      }
      // Only a control above it can hide its text.
      for (size_t above = 0; above < at; ++above) {
        const LayoutControl& other = controls[above];
        if (!other.visible || other.kind == LayoutKind::kGroup) continue;
        if (Overlap(piece, other.rect)) {
          // A covered piece gives one fault for each control over it.
          faults.push_back(Describe(other) + " covers the text of " + Describe(c) + " at " +
                           RectText(piece));
        }
      }
    }
  }
  return faults;
}

}  // namespace korvane::ui
