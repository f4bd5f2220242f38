// Dungeon models come from area packs on the disc: any model file, animations and UV dictionary must
// be read, placed, cloned, drawn and animated by the model controller without reading outside their
// files, stepped through the reader thread until the load is over (or has failed) and a few frames
// beyond, then ended with nothing left behind.
//
// Input: up to four members, each a 4-byte little-endian length and its bytes: the model
// (".dff"), animations _00 and _01 (".anm") and the UV dictionary _00 (".uva"). A length running
// past the input takes what is left.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "dungeon/k_dffctl.h"

namespace {

const char* const kNames[4] = {"3D/DUNGEON/PACK/cm077.dff", "3D/DUNGEON/PACK/cm077_00.anm",
                               "3D/DUNGEON/PACK/cm077_01.anm", "3D/DUNGEON/PACK/cm077_00.uva"};
CDvdReadReq g_owner;

bool up() {
  static bool ok = [] {
    if (!vostHarnessUp({.root = false})) return false;
    // The console's threads cannot be ended from the exit handlers (the kernel's per-thread lock
    // is gone by then) and would hold the program up: at the exit it ends at once.
    std::atexit([] { std::_Exit(0); });
    // The 3D pass, the overlay pass that draws and clears the debug lines, and the flip, in whose
    // wait the reader thread runs.
    return init3dDrawTask(nullptr) && initEtcCameraBeginTask() && initEtcCameraDrawTask() &&
           initEtcCameraEndTask() && initShowRasterTask();
  }();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!up() || size > (1u << 20)) return 0;
  u8* blocks[4] = {};
  size_t at = 0;
  for (int i = 0; i < 4 && at + 4 <= size; ++i) {
    size_t n = size_t(data[at]) | size_t(data[at + 1]) << 8 | size_t(data[at + 2]) << 16 | size_t(data[at + 3]) << 24;
    at += 4;
    if (n > size - at) n = size - at;
    blocks[i] = static_cast<u8*>(custom_malloc(u32(n ? n : 1), 0x40000, "fuzz", __LINE__));
    if (!blocks[i]) break;
    std::memcpy(blocks[i], data + at, n);
    at += n;
    char canon[CDVD_PATH_MAX];
    if (H_ConvCDvdFileName(canon, kNames[i])) H_SetFileList(&g_owner, blocks[i], u32(n), canon);
  }
  ProcessRecord* owner = startProcess("fuzz owner", 2113, nullptr, nullptr, nullptr);
  ProcessRecord* p = k_createDffCTL2(owner, "3D/DUNGEON/PACK/cm077.dff", 1045);
  const RwV3d pos{1.0f, 0.0f, 4.0f};
  k_dffSetTrans(p, &pos);
  k_dffSetRotate2(p, 2);
  k_dffSetCurrentAnim(p, size & 1);
  k_dffSetAnimKeyFrame(p, 0.25f);
  k_dffSetStatus(p, DFF_ST_DRAW | DFF_ST_LOOP | DFF_ST_MORPH_LOOP | (size & 2 ? DFF_ST_REVERSE : 0));
  const s32 early = k_dffCreateClone(p);
  k_dffSetTransClone(p, early, &pos);
  for (int frame = 0; frame < 20 && !k_dffCheckReadEnd(p); ++frame) Idle();
  if (k_dffCheckReadEnd(p)) {
    k_dffCreateClone(p);
    k_dffSetMaterialAlphaRatio(p, 0.5f);
    k_dffFadeMaterialAlpha(p, 3, 1.0f);
    for (int frame = 0; frame < 8; ++frame) Idle();
  }
  killProcess(owner);
  // The model's delete function and any reads it left to the reaper.
  for (int frame = 0; frame < 30 && (TopRwTextureReadCb.next || searchProcessName("dff read reaper")); ++frame)
    Idle();
  Idle();
  Idle();
  H_DelFileList(&g_owner);
  for (u8* b : blocks)
    if (b) custom_free(b);
  return 0;
}
