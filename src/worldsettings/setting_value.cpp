#include "worldsettings/setting_value.h"

#include "common/text.h"

namespace korvane {
namespace {

constexpr char kFullWidthComma[] = "，";

bool HoldsListCharacter(const std::string& text, bool equalsToo) {
  for (char c : text) {
    if (c == ',' || c == '(' || c == ')' || c == '"' || (equalsToo && c == '=')) return true;
  }
  return false;
}

// Scans as the list reader's first reading does. `parenthesised` asks for a
// parenthesised value: the depth must first drop to zero at the last byte.
bool ScanBalanced(const std::string& text, bool parenthesised) {
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) return false;  // would end the list
      --depth;
      if (parenthesised && depth == 0 && i + 1 != text.size()) return false;
    } else if (c == ',' && depth == 0) {
      return false;  // would end the element
    }
  }
  return !quoted && depth == 0;
}

}  // namespace

bool IsQuotedString(const std::string& value) {
  if (value.size() < 2 || value.front() != '"') return false;
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i] == '\\') {
      ++i;  // the escaped character, even a quote, does not end the string
    } else if (value[i] == '"') {
      return i + 1 == value.size();
    }
  }
  return false;
}

bool IsParenthesised(const std::string& value) {
  return value.size() >= 2 && value.front() == '(' && value.back() == ')' &&
         ScanBalanced(value, true);
}

bool IsSelfContained(const std::string& text) {
  return ScanBalanced(text, false);
}

std::string QuotedText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string DecodedValue(const std::string& value) {
  if (!IsQuotedString(value)) return value;
  std::string out;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\') ++i;
    out.push_back(value[i]);
  }
  return out;
}

std::string WrittenValue(const std::string& value, const ValueRule& rule) {
  if (IsQuotedString(value)) return value;
  // The game reads these three as strings: a bare value gets its quotes.
  if (rule.alwaysQuoted) return QuotedText(value);
  if (rule.tupleAllowed && IsParenthesised(value)) return value;
  if (!HoldsListCharacter(value, rule.keyless)) return value;
  // A number or choice holding commas and no other character of the list
  // keeps the old full-width comma; only typing makes one, since a value
  // read from a file never holds a bare comma outside quotes or parentheses.
  if (!rule.text && !HoldsListCharacter(ReplaceAll(value, ",", ""), rule.keyless)) {
    return ReplaceAll(value, ",", kFullWidthComma);
  }
  return QuotedText(value);
}

std::string ValueWriteProblem(const std::string& value) {
  for (char c : value) {
    if (c == '\r' || c == '\n') return "值中含有换行";
    if (c == '\0') return "值中含有空字符";
  }
  return {};
}

}  // namespace korvane
