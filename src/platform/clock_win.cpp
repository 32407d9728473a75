/*
 * Asks Windows for the local time and copies its fields, down to the second, into a LocalTime.
 */
#include "platform/clock_win.h"

#include <windows.h>

namespace korvane {

LocalTime WinClock::Now() const {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

}  // namespace korvane
