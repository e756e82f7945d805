#include "verifier/checks/reset_state.h"

#include "verifier/checks/checks.h"
#include "verifier/checks/element_checks.h"
#include "verifier/checks/picture_links.h"
#include "verifier/checks/reference.h"
#include "verifier/checks/report.h"
#include "verifier/checks/walk.h"

namespace checks {

void ResetState() {
  DropGatheredReport();
  report = ReportState{};
  walk = WalkState{};
  hotspot = HotspotState{};
  pictureLinks = PictureLinkState{};
  referenceHooks = ReferenceHooks{};
  ClearStopRequest();
}

}  // namespace checks
