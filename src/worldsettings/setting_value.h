// How one value of the OptionSettings list is written and read back. The
// list is the game's struct text: elements end at "," and the list at ")",
// unless inside a double-quoted string (where \" and \\ stand for a quote
// and a backslash, as the engine's quoted-string import reads them) or
// inside a parenthesised value such as (Steam,Xbox,PS5,Mac).
//
// The writer and the reader are inverses: whatever cell text the writer is
// given, the reader gives back a value of the same meaning (DecodedValue),
// and a value that already reads back as itself is written unchanged, so a
// second save of a file is byte for byte the first.
#pragma once

#include <string>

namespace korvane {

// "..." with every quote inside escaped and nothing after the closing one.
bool IsQuotedString(const std::string& value);
// (...) whose first "(" is closed by its last character, with quotes and
// nesting balanced inside.
bool IsParenthesised(const std::string& value);
// Whether the text, standing as one element of the list, reads back as
// exactly one element with exactly this text: no "," or ")" outside quotes
// and parentheses, every quote and parenthesis closed.
bool IsSelfContained(const std::string& text);

// "..." around the text, with \ and " inside escaped.
std::string QuotedText(const std::string& text);
// What a value means: the text inside a quoted string with its escapes
// undone; any other value is its own text.
std::string DecodedValue(const std::string& value);

// How a value is to be written.
struct ValueRule {
  bool alwaysQuoted = false;  // ServerDescription, BanListURL, Region
  bool text = true;           // a text value (else a number or a choice)
  bool tupleAllowed = false;  // a parenthesised value is written as it is
  bool keyless = false;       // the element has no "=", so "=" must be quoted too
};

// The text written for a cell value: unchanged when it already reads back
// as itself and needs no quotes (a quoted string, an allowed tuple, a bare
// text without "," "(" ")" "\""); a number or choice holding only commas
// gets full-width commas "，"; everything else is quoted.
std::string WrittenValue(const std::string& value, const ValueRule& rule);

// Why a value typed by the user cannot be written into the one-line list
// (a line break or a zero character), or empty when it can.
std::string ValueWriteProblem(const std::string& value);

}  // namespace korvane
