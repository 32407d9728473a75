// Text conversions. Inside the program every text is UTF-8 in a std::string;
// GBK bytes appear only where a stored file or a script needs them, and
// UTF-16 only at the Win32 call.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

// GBK (code page 936) bytes to UTF-8. Invalid sequences become U+FFFD.
std::string GbkToUtf8(const std::string& gbk);
// UTF-8 to GBK bytes. Characters GBK cannot hold become '?'.
std::string Utf8ToGbk(const std::string& utf8);
// Whether every character of the UTF-8 text has a GBK form.
bool FitsGbk(const std::string& utf8);

// Strict UTF-8: every lead byte followed by the right number of
// continuation bytes, no overlong forms, surrogates or values past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// UTF-8 <-> UTF-16. Invalid UTF-8 bytes become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& utf16);
// Stored bytes that start with a UTF-16 byte-order mark (little or big
// endian) as UTF-8 text in `text`; false, and `text` untouched, for bytes
// without one.
bool MarkedUtf16ToUtf8(const std::string& bytes, std::string* text);
// UTF-8 text as UTF-16 LE bytes behind their byte-order mark.
std::string Utf8ToMarkedUtf16Le(const std::string& utf8);

// Replaces every occurrence of `from` by `to` (byte-exact; UTF-8 keeps
// multi-byte characters intact because no lead byte matches a trail byte).
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// Blanks and tabs removed from both ends.
std::string TrimBlanks(const std::string& text);
// ASCII white space (blank, tab, line breaks, vertical tab, form feed)
// removed from both ends; the bytes of UTF-8 characters are never touched.
std::string TrimWhiteSpace(const std::string& text);

// ASCII letters folded to lower case; every other byte stays as it is, so
// the multi-byte characters of UTF-8 and GBK are never touched.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string LowerAscii(std::string text);
// Equal when ASCII letters are compared without regard to case.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace korvane
