/*
 * Splits a parenthesised, comma-separated value into members, and rebuilds it with one member
 * added or removed. TupleMembers does the parsing for both the lookup and the edit, so they agree
 * on what counts as a member. An edit writes a fresh string: blanks and empty entries of the old
 * value are lost, and an empty list becomes "()".
 */
#include "worldsettings/tuple_list.h"

#include "common/text.h"

namespace korvane {
namespace {

int PlatformOrder(const std::string& member) {
  for (size_t i = 0; i < kCrossplayPlatforms.size(); ++i) {
    if (EqualsIgnoringAsciiCase(member, kCrossplayPlatforms[i])) return static_cast<int>(i);
  }
  return -1;
}

std::string Joined(const std::vector<std::string>& members) {
  std::string out = "(";
  for (size_t i = 0; i < members.size(); ++i) {
    if (i) out += ",";
    out += members[i];
  }
  return out + ")";
}

}  // namespace

std::vector<std::string> TupleMembers(const std::string& value) {
  std::string body = TrimWhiteSpace(value);
  if (!body.empty() && body.front() == '(') body.erase(0, 1);
  if (!body.empty() && body.back() == ')') body.pop_back();
  std::vector<std::string> members;
  size_t start = 0;
  while (start <= body.size()) {
    size_t comma = body.find(',', start);
    if (comma == std::string::npos) comma = body.size();
    std::string member = TrimWhiteSpace(body.substr(start, comma - start));
    if (!member.empty()) members.push_back(member);
    // Stepping past the comma also ends the loop: with no comma left, start becomes size + 1.
    start = comma + 1;
  }
  return members;
}

bool TupleHas(const std::string& value, const std::string& member) {
  for (const std::string& m : TupleMembers(value)) {
    if (EqualsIgnoringAsciiCase(m, member)) return true;
  }
  return false;
}

std::string TupleWith(const std::string& value, const std::string& member, bool on) {
  std::vector<std::string> members;
  for (const std::string& m : TupleMembers(value)) {
    // Every copy of the member is dropped even when it is being added, so duplicates collapse into
    // one, spelled as the caller wrote it.
    if (!EqualsIgnoringAsciiCase(m, member)) members.push_back(m);
  }
  if (on) {
    // Before the first known platform that comes after it, else after the
    // last known one, else at the end.
    const int order = PlatformOrder(member);
    size_t at = members.size();
    if (order >= 0) {
      size_t afterLastKnown = std::string::npos;
      for (size_t i = 0; i < members.size(); ++i) {
        const int other = PlatformOrder(members[i]);
        // Unknown members give no position: adding PS5 to "(Steam,Foo,Mac)" skips Foo, stops at
        // Mac and gives "(Steam,Foo,PS5,Mac)".
        if (other < 0) continue;
        if (other > order) {
          at = i;
          break;
        }
        afterLastKnown = i + 1;
      }
      if (at == members.size() && afterLastKnown != std::string::npos) at = afterLastKnown;
    }
    members.insert(members.begin() + static_cast<std::ptrdiff_t>(at), member);
  }
  return Joined(members);
}

}  // namespace korvane
