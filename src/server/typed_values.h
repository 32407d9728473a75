// The rules of the numbers typed into the main window: the player limit,
// the ports and the minute counts. A value out of range is refused, with a
// message that names its box and the range, where it is typed and again at
// a start; it is never cut to fit or dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/main_view.h"

namespace korvane {

// One box's rule: its name as the window shows it and the whole numbers it takes.
struct BoxRule {
  int box;
  const char* name;
  int64_t min;
  int64_t max;
};

// The game takes at most 32 players; ports below 1024 are the system's; a
// timer holds at most 35791 minutes (2^31 ms).
constexpr int64_t kMaxPlayersLimit = 32;
constexpr int64_t kLowestPort = 1024;
constexpr int64_t kHighestPort = 65535;
constexpr int64_t kMaxMinutes = 35791;

// The rule of a main-window box, or nullptr for a box without one.
const BoxRule* RuleOf(int box);

// The whole number a box's text holds: blanks around it allowed, nothing
// else; false for an empty text, a sign, a letter or a number too long.
bool ReadWholeNumber(const std::string& text, int64_t* value);

// Empty when `text` suits the box's rule (or the box has none), else the
// message for the host, naming the box and the range.
std::string CheckTypedValue(int box, const std::string& text);

// A port the server takes besides the main window's two (the REST API's,
// RCON's), named as the host finds it.
struct NamedPort {
  std::string name;
  int port;
};

// Empty when the two ports of the window differ from each other and from
// `others`, else the message naming the boxes (or the setting) that clash.
std::string CheckPortsDistinct(const MainView& view, const std::vector<NamedPort>& others);

// The first refusal for a start among the window's values: the player
// limit, the two ports, the minutes of a ticked restart or backup, then the
// ports' clashes. Empty when the start may go on.
std::string CheckStartValues(const MainView& view, const std::vector<NamedPort>& others);

constexpr char kTypedValueCaption[] = " Error";

}  // namespace korvane
