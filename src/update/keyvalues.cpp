/*
 * Turns KeyValues text into a tree in one forward pass, by recursive descent over a small
 * tokenizer. ParseKeyValues resets the root and hands it to ParseBlock, which calls itself for a
 * nested block; both levels share one Lexer, so the outer one resumes right after the inner "}". A
 * failure travels up as false with a message and empties the root, so a caller gets the whole tree
 * or nothing. Find and Value then only read the finished tree.
 */
#include "update/keyvalues.h"

#include "common/text.h"

namespace korvane {
namespace {

enum class Token { kString, kOpen, kClose, kCondition, kEnd, kError };

// Holds a view of the text, not a copy, so the text must outlive the lexer.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // `word` is meaningful only after kString, which stands for quoted and bare words alike: a
  // quoted "{" is text, a bare one opens a block.
  Token Next(std::string* word, std::string* error) {
    SkipBlanksAndComments();
    if (pos_ >= text_.size()) return Token::kEnd;
    const char c = text_[pos_];
    if (c == '{') {
      ++pos_;
      return Token::kOpen;
    }
    if (c == '}') {
      ++pos_;
      return Token::kClose;
    }
    // Seen only where a token starts: in a bare word such as a[b] the bracket is an ordinary
    // character.
    if (c == '[') {
      const size_t end = text_.find(']', pos_);
      if (end == std::string_view::npos) {
        *error = "unterminated condition at byte " + std::to_string(pos_);
        return Token::kError;
      }
      pos_ = end + 1;
      return Token::kCondition;
    }
    word->clear();
    if (c == '"') {
      const size_t start = pos_++;
      while (pos_ < text_.size() && text_[pos_] != '"') {
        char ch = text_[pos_++];
        if (ch == '\\' && pos_ < text_.size()) {
          const char e = text_[pos_++];
          switch (e) {
            case 'n': ch = '\n'; break;
            case 't': ch = '\t'; break;
            case '\\': ch = '\\'; break;
            case '"': ch = '"'; break;
            // An unknown escape keeps its backslash, so "C:\games" survives as written, while the
            // \n in "C:\new" becomes a line break.
            default: word->push_back('\\'); ch = e; break;
          }
        }
        word->push_back(ch);
      }
      if (pos_ >= text_.size()) {
        *error = "unterminated string at byte " + std::to_string(start);
        return Token::kError;
      }
      ++pos_;  // the closing quote
      return Token::kString;
    }
    // The first character is no blank, quote or brace here, so the loop takes at least one and the
    // lexer moves on. "//" inside a bare word does not start a comment.
    while (pos_ < text_.size()) {
      const char ch = text_[pos_];
      if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '"' || ch == '{' ||
          ch == '}') {
        break;
      }
      word->push_back(ch);
      ++pos_;
    }
    return Token::kString;
  }

 private:
  void SkipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// Bounds the recursion of ParseBlock, and so the stack: 64 nested blocks pass, the 65th fails.
constexpr int kMaxDepth = 64;

// Reads entries into `block` until its closing "}" (or the end of the text
// for the top level).
bool ParseBlock(Lexer& lexer, KeyValues* block, int depth, std::string* error) {
  std::string word;
  for (;;) {
    Token t = lexer.Next(&word, error);
    if (t == Token::kError) return false;
    if (t == Token::kEnd) {
      if (depth == 0) return true;
      *error = "unterminated block \"" + block->key + "\"";
      return false;
    }
    if (t == Token::kClose) {
      if (depth > 0) return true;
      *error = "unexpected }";
      return false;
    }
    if (t == Token::kCondition) continue;
    if (t == Token::kOpen) {
      *error = "block without a key";
      return false;
    }
    KeyValues entry;
    // Copied now, because the next call to the lexer overwrites `word`.
    entry.key = word;
    // A condition may also stand between a key and its value or block.
    do {
      t = lexer.Next(&word, error);
    } while (t == Token::kCondition);
    if (t == Token::kError) return false;
    if (t == Token::kString) {
      entry.value = word;
    } else if (t == Token::kOpen) {
      if (depth + 1 > kMaxDepth) {
        *error = "blocks nested too deeply";
        return false;
      }
      entry.isBlock = true;
      if (!ParseBlock(lexer, &entry, depth + 1, error)) return false;
    } else {
      *error = "key \"" + entry.key + "\" has no value";
      return false;
    }
    // Repeated keys are all kept in text order; Find returns the first.
    block->children.push_back(std::move(entry));
  }
}

}  // namespace

const KeyValues* KeyValues::Find(std::string_view childKey) const {
  for (const KeyValues& child : children) {
    if (EqualsIgnoringAsciiCase(child.key, childKey)) return &child;
  }
  return nullptr;
}

std::string KeyValues::Value(std::string_view childKey) const {
  const KeyValues* child = Find(childKey);
  // A missing child, a block and an empty string all give the same empty text.
  return child && !child->isBlock ? child->value : std::string();
}

bool ParseKeyValues(std::string_view text, KeyValues* root, std::string* error) {
  *root = KeyValues();
  root->isBlock = true;
  Lexer lexer(text);
  std::string ignored;
  // The lexer and ParseBlock write through `error` unchecked, so a null one is redirected here.
  if (!error) error = &ignored;
  if (!ParseBlock(lexer, root, 0, error)) {
    *root = KeyValues();
    return false;
  }
  return true;
}

}  // namespace korvane
