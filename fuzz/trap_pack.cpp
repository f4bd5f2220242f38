// Trap packs come from the disc: any pack in the trap packs' folder must be split into its members,
// and the traps whose models it holds (the cell trap of "3D/trap/pack/trap01.bin" and the trap room's
// two walls of "3D/trap/pack/trap08.bin") must load them, become ready (a member that is missing or
// damaged only makes the trap inert), fire, run their effects and end with nothing left behind.
//
// Input: the pack's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_trap.h"
#include "state/vost_dat.h"

namespace {

bool up() {
  static bool ok = [] {
    if (!vostHarnessUp({.root = false})) return false;
    std::atexit([] { std::_Exit(0); });
    return init3dDrawTask(nullptr) && initEtcCameraBeginTask() && initEtcCameraDrawTask() &&
           initEtcCameraEndTask() && initShowRasterTask();
  }();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!up() || size > (1u << 20)) return 0;
  u8* buf = static_cast<u8*>(custom_malloc(u32(size ? size : 1), 0x40000, "fuzz", __LINE__));
  if (!buf) return 0;
  if (size) std::memcpy(buf, data, size);
  // The pack as the disc queue registers it.
  CDvdReadReq req{};
  std::strcpy(req.path, "VOL:\\3D\\TRAP\\PACK\\TRAP01.BIN");
  req.pack = 1;
  req.state = CDVD_ST_REGISTER;
  req.data = buf;
  req.fsize = u32(size);
  req.ref = 1;
  H_MakeFileList(&req);
  ProcessRecord* owner = startProcess("fuzz owner", 2113, nullptr, nullptr, nullptr);
  k_clearDngWkAll();
  St_SetLocalMapId(0, 0);
  St_Set2D_X(0, 3);
  St_Set2D_Y(0, 10);
  St_SetDir(0, 2);
  ProcessRecord* sled = k_createTrapEffect01(owner, 0, 2, 5, 3);
  ProcessRecord* walls = k_createTrapEffect08(owner);
  for (int frame = 0; frame < 40 && !(k_trapEffect01_sync(sled) && k_trapEffect08_sync(walls)); ++frame) Idle();
  k_trapEffect01(sled);
  k_trapEffect08(walls);
  for (int frame = 0; frame < 12; ++frame) Idle();
  killProcess(owner);
  for (int frame = 0; frame < 30 && (TopRwTextureReadCb.next || searchProcessName("dff read reaper")); ++frame)
    Idle();
  for (int frame = 0; frame < 2; ++frame) Idle();
  k_clearImpass();
  H_DelFileList(&req);
  custom_free(buf);
  return 0;
}
