// The viewer's particle side: the plugins it attaches beside the animation ones, and its
// --update N[:DT] option, which steps a clump's particle atomics N times of DT seconds (1/60 by
// default) before the frame.
#pragma once
#include <cstdlib>
#include <string>

#include "particles/rpprtadv.h"
#include "particles/rpprtstd.h"
#include "particles/rpptank.h"
#include "engine/plugins/rpusrdat.h"
#include "view/viewanim.h"

namespace view {

inline void attachParticlePlugins() {
  RpPTankPluginAttach();
  RpPrtStdPluginAttach();
  RpPrtAdvPluginAttach();
}

// With the user data too: effects carry their blend in their frame's user data.
inline void attachViewPlugins() {
  attachAnimPlugins();
  attachParticlePlugins();
  RpUserDataPluginAttach();
}

// "N" or "N:DT": N from 0 to 100000 updates, DT a step above 0 and at most 10 seconds.
inline bool updateOption(const char* s, int* count, float* step) {
  char* end = nullptr;
  const long n = std::strtol(s, &end, 10);
  if (end == s || n < 0 || n > 100000) return false;
  float dt = 1.0f / 60.0f;
  if (*end == ':') {
    const char* f = end + 1;
    dt = std::strtof(f, &end);
    if (end == f || !(dt > 0.0f) || dt > 10.0f) return false;
  }
  if (*end) return false;
  *count = int(n);
  *step = dt;
  return true;
}

}  // namespace view
