// SHA-256 against the standard's test vectors (FIPS 180-4 examples and the
// NIST byte-oriented vectors), fed whole and in uneven pieces.
#include <gtest/gtest.h>

#include <string>

#include "update/sha256.h"

namespace korvane {
namespace {

// Holds the one-call Sha256Hex and the incremental Sha256 to one shared table of messages and
// digests. The first test hashes each message whole; the second feeds it through Update in pieces,
// calls Finish once and spells the digest in hex itself, so it does not lean on Sha256Hex.
struct Vector {
  std::string message;
  const char* digest;
};

std::string Repeat(const std::string& piece, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Padding adds at least one byte and an eight-byte length: 55 + 1 + 8 fills one 64-byte block
// exactly, while 56 bytes need a second block.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnop"
     "qrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {Repeat("a", 1000000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    // Lengths around the padding boundary (55, 56, 63, 64 bytes).
    {Repeat("a", 55), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {Repeat("a", 56), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {Repeat("a", 63), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
    {Repeat("a", 64), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {std::string("\xbd", 1), "68325720aabd7c82f30f554b313d0570c95accbb7dc4b5aae11204c08ffe732b"},
    {std::string("\xc9\x8c\x8e\x55", 4),
     "7abc22c0ae5af26ce93dbb94433a0e0b2e119d014f8e7f65bd56c61ccccd9504"},
};

TEST(UpdateSha256, MatchesTheStandardVectors) {
  for (const Vector& v : kVectors) {
    EXPECT_EQ(Sha256Hex(v.message), v.digest) << "length " << v.message.size();
  }
}

TEST(UpdateSha256, PiecesGiveTheSameDigestAsTheWhole) {
  for (const Vector& v : kVectors) {
    // Sizes around the 64-byte block: 63 and 65 leave a shifting remainder between calls, 64
    // leaves none, and 1000 is 15 blocks and 40 bytes.
    for (size_t piece : {1u, 3u, 63u, 64u, 65u, 1000u}) {
      Sha256 hash;
      // For the empty message the loop does not run, so Finish must work without any Update.
      for (size_t at = 0; at < v.message.size(); at += piece) {
        // substr shortens the last piece to what is left.
        hash.Update(std::string_view(v.message).substr(at, piece));
      }
      const auto digest = hash.Finish();
      std::string hex;
      for (uint8_t b : digest) {
        static const char kHex[] = "0123456789abcdef";
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
      }
      EXPECT_EQ(hex, v.digest) << "length " << v.message.size() << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace korvane
