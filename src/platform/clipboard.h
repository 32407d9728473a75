// The system clipboard, for text.
#pragma once

#include <string>

namespace korvane {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Replaces the clipboard's content by this UTF-8 text. False when the
  // clipboard could not be opened or written; it is then left as it was.
  virtual bool PutText(const std::string& utf8) = 0;
};

}  // namespace korvane
