// Trap packs come from the disc: any pack in place of "3D/trap/pack/trap08.bin" (the trap room's two
// walls) or "3D/trap/pack/trap01.bin" (a cell trap) must be split into its members, and each trap
// must load its models from them, become ready (a member that is missing or damaged only makes the
// trap inert), fire, run its effect and end with nothing left behind.
//
// Input: the pack's bytes; its first byte's lowest bit chooses the trap.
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
  const bool walls = size > 0 && (data[0] & 1);
  u8* buf = static_cast<u8*>(custom_malloc(u32(size ? size : 1), 0x40000, "fuzz", __LINE__));
  if (!buf) return 0;
  if (size) std::memcpy(buf, data, size);
  // The pack as the disc queue registers it.
  CDvdReadReq req{};
  std::strcpy(req.path, walls ? "VOL:\\3D\\TRAP\\PACK\\TRAP08.BIN" : "VOL:\\3D\\TRAP\\PACK\\TRAP01.BIN");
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
  ProcessRecord* t = walls ? k_createTrapEffect08(owner) : k_createTrapEffect01(owner, 0, 2, 5, 3);
  auto sync = walls ? k_trapEffect08_sync : k_trapEffect01_sync;
  for (int frame = 0; frame < 40 && t && !sync(t); ++frame) Idle();
  if (t && sync(t)) {
    if (walls) k_trapEffect08(t);
    else k_trapEffect01(t);
    for (int frame = 0; frame < 12; ++frame) Idle();
  }
  killProcess(owner);
  for (int frame = 0; frame < 30 && (TopRwTextureReadCb.next || searchProcessName("dff read reaper")); ++frame)
    Idle();
  for (int frame = 0; frame < 2; ++frame) Idle();
  k_clearImpass();
  H_DelFileList(&req);
  custom_free(buf);
  return 0;
}
