/*
 * Declares the Clock that answers with the system's own local time.
 */
#pragma once

#include "platform/clock.h"

namespace korvane {

class WinClock : public Clock {
 public:
  LocalTime Now() const override;
};

}  // namespace korvane
