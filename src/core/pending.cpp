#include "core/pending.h"

#include "core/vosttask.h"
#include "platform/notbuilt.h"

// The texture-dictionary maker of the developer tools is not built: it closes at once.
ProcessRecord* startH_make_dict(ProcessRecord* parent) {
  vostNotBuilt("startH_make_dict");
  return vostClosedScreen(parent, "H_make_dict");
}

