/*
 * Turns a nonzero ideograph count for the run directory into one error box, and does nothing at
 * zero.
 */
#include "common/startup.h"

#include "common/helpers.h"
#include "common/message_box.h"

namespace korvane {

void CheckRunLocation(const std::string& runDir, MainView& view) {
  if (CountIdeographs(runDir) == 0) return;
  view.ShowMessage(kRunLocationWarning, kRunLocationCaption,
                   kMbOk | kMbIconError | kMbSetForeground, /*owned=*/false);
}

}  // namespace korvane
