// Our own reader and writer of Windows profile (INI) files, reproducing what
// GetPrivateProfileString / WritePrivateProfileString do, so that the same
// code runs in the unit tests and keeps every line we do not own.
#pragma once

#include <string>
#include <vector>

#include "common/file_util.h"

namespace korvane {

class IniDocument {
 public:
  // Longest value a read returns, in bytes of the stored (GBK) form; the
  // profile functions read into a buffer of 10240 bytes.
  static constexpr size_t kMaxValueBytes = 10239;

  IniDocument() = default;

  // Parses stored bytes: GBK, or UTF-16 when they start with its byte-order
  // mark, or UTF-8 when they start with its mark and the rest is valid UTF-8
  // (GBK text can begin with the same three bytes: "锘縖"). Any bytes parse;
  // what is not a section or key line is kept as it stands.
  static IniDocument FromBytes(const std::string& bytes);
  // Reads the file; a missing or unreadable file gives an empty document.
  // One that is there but could not be read is remembered as such
  // (unreadable()): Save then refuses to replace it, so settings nobody
  // could read are never overwritten with defaults.
  static IniDocument Load(const std::string& path);
  bool unreadable() const { return unreadable_; }

  // The value of `key` in `section` with blanks around it removed, then one
  // pair of matching quotes (' or ") around the whole value removed, as
  // GetPrivateProfileString reads it; or `fallback` when the section or key
  // is missing. Names ignore ASCII case.
  std::string Get(const std::string& section, const std::string& key,
                  const std::string& fallback) const;
  bool Has(const std::string& section, const std::string& key) const;

  // Replaces the key's line in place, or appends the key at the end of its
  // section, or appends the section at the end of the document. A value that
  // a read would shorten (one that itself starts and ends with the same
  // quote) is written inside one more pair, so Get returns it unchanged.
  void Set(const std::string& section, const std::string& key, const std::string& value);

  // The stored form: GBK, CR LF line ends, no byte-order mark.
  std::string ToBytes() const;
  // The first line GBK cannot hold exactly (its key, or the line itself),
  // empty when every line fits.
  std::string FirstLineNotFittingGbk() const;
  // Writes ToBytes() through a temporary file and a rename retried as
  // `policy` says; on failure the old file is left as it was and the result
  // says which step failed. Refused without touching the file: a document
  // loaded from a file that could not be read (kCannotRead), and one with a
  // text GBK cannot hold, which would be stored as '?' (kCannotEncode, the
  // detail names the key).
  FileWriteResult Save(const std::string& path, const ReplacePolicy& policy = ReplacePolicy()) const;

 private:
  struct Line {
    std::string text;     // the whole line as UTF-8, without its line end
    std::string section;  // for a section line: its name; else empty
    bool isSection = false;
  };
  // Index of the section line, or npos.
  size_t FindSection(const std::string& section) const;
  // Index of the key line inside the section starting at `sectionLine`, or npos.
  size_t FindKey(size_t sectionLine, const std::string& key) const;
  size_t SectionEnd(size_t sectionLine) const;

  std::vector<Line> lines_;
  bool unreadable_ = false;
};

}  // namespace korvane
