// The game's services up on a disc folder of the fuzz target's own (an empty EFFECT folder under a
// fresh temporary directory) with the effect manager running, for targets that feed effect packs.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "battle/d_effctl.h"
#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "platform/kernel/kernel.h"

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

// The input written as the pack at `path` below the disc folder (false when it is larger than a
// pack the targets read, 256 KB).
inline bool fuzzEffectsPack(const std::string& dir, const char* path, const uint8_t* bytes, size_t size) {
  if (size > (1u << 18)) return false;
  std::ofstream out(dir + "/" + path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
  return true;
}

// One frame as the main loop runs it: the disc queue, the processes, and the engine-stream reader in
// the vertical-sync wait.
inline void fuzzEffectsFrame() {
  H_CDvdSeq();
  processMain();
  H_RWWRAP_RESUME();
  H_RwTextureReadControl();
  ee_wait_vsync();
  H_RWWRAP_SUSPEND();
}
