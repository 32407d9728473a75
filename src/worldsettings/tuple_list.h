// A list value in the game's tuple form, "(Steam,Xbox,PS5,Mac)", edited as
// its members: ticking a platform adds it, unticking removes it, and members
// the panel does not know are kept where they stand.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace korvane {

// The platforms CrossplayPlatforms takes, in the game's order.
constexpr std::array<const char*, 4> kCrossplayPlatforms = {"Steam", "Xbox", "PS5", "Mac"};

// The members of "(a,b,c)" (blanks around each removed, empty ones
// skipped). A value without the parentheses is read the same way.
std::vector<std::string> TupleMembers(const std::string& value);

// Whether `member` is in the list (without regard to letter case).
bool TupleHas(const std::string& value, const std::string& member);

// The list with `member` in it (`on`) or out of it, written "(a,b)". An
// added known platform takes its place in kCrossplayPlatforms order among
// the known ones; unknown members keep their places.
std::string TupleWith(const std::string& value, const std::string& member, bool on);

}  // namespace korvane
