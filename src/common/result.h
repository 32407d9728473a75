// The outcome of an operation that can fail, in one shape: a code the caller
// acts on, and a detail (the file, the address, what the peer answered) that
// the caller words into its own message. The layer that meets a failure
// reports it; the feature that ran the operation words it for the user,
// because only it knows what the user was doing.
#pragma once

#include <string>
#include <utility>

namespace korvane {

enum class ErrorCode {
  kOk,
  kUnreachable,    // no connection: nobody listening, no network, no such host
  kTimeout,        // connected, but no complete answer within the bound
  kCancelled,      // the caller gave up (a progress callback said stop)
  kUnauthorized,   // the password was refused
  kHttpStatus,     // an answer, but with a status the operation cannot use
  kBadAnswer,      // an answer that could not be read or did not check out
  kBusy,           // the same operation is already under way
  kCannotWrite,    // a file could not be created or written
  kCannotReplace,  // the old file stayed held by another program
  kSystem,         // the system refused what the operation needed (a handle)
  kCannotRead,     // the file is there but could not be read (held, no rights)
  kCannotEncode,   // a text has characters the file's encoding cannot hold
};

// Operations with more to say (an HTTP status, the attempts made) return a
// struct that adds those facts to this one.
struct Status {
  ErrorCode code = ErrorCode::kOk;
  std::string detail;  // empty when ok; never holds a password

  bool ok() const { return code == ErrorCode::kOk; }
  explicit operator bool() const { return ok(); }
};

// A failed result of kind R (Status or a struct built on it), its other
// facts left at their defaults.
template <typename R = Status>
R Failed(ErrorCode code, std::string detail = std::string()) {
  R result;
  result.code = code;
  result.detail = std::move(detail);
  return result;
}

}  // namespace korvane
