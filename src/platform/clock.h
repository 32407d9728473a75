// The local time, behind an interface so schedules are tested with a fake.
#pragma once

#include "common/helpers.h"

namespace korvane {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
};

}  // namespace korvane
