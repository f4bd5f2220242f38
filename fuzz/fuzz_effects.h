// The game's services up on a disc folder of the fuzz target's own (an empty EFFECT folder under a
// fresh temporary directory) with the effect manager running, for targets that feed effect packs.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "battle/d_effctl.h"
#include "core/vostharness.h"

// The disc folder, made from the template (ending in XXXXXX); aborts when the harness cannot start.
inline std::string fuzzEffectsUp(const char* tmpl_in) {
  std::string tmpl = tmpl_in;
  const char* d = mkdtemp(tmpl.data());
  if (!d) std::abort();
  std::string dir = d;
  std::filesystem::create_directories(dir + "/EFFECT");
  if (!vostHarnessUp({.root = false, .disc = dir.c_str()})) std::abort();
  D_EFFCTL_Init();
  if (!D_EFFCTL_StartProc(nullptr)) std::abort();
  return dir;
}
