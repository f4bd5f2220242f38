#include "core/pending.h"

#include "core/vosttask.h"
#include "platform/notbuilt.h"

// The texture-dictionary maker of the developer tools is not built: it closes at once.
ProcessRecord* startH_make_dict(ProcessRecord* parent) {
  vostNotBuilt("startH_make_dict");
  return vostClosedScreen(parent, "H_make_dict");
}

// No host file chooser is built: the choice ends at once, cancelled (an empty path).
ProcessRecord* startH_FilerDraw(ProcessRecord*, const char*) {
  vostNotBuilt("startH_FilerDraw");
  return nullptr;
}
s32 H_EndChkFiler(ProcessRecord*, char* path) {
  if (path) path[0] = 0;
  return 1;
}
