// A whole dungeon area pack from the disc: any bytes as "3D/DUNGEON/PACK/DNG062.BIN" go through
// "load dungeon BSP" (textures, drawn and collision worlds, hit map) and, when a hit map comes back,
// through the area's model creation (scenery, walls, particle sets, doors, objects and clones bound
// to the object buffer), stepped until every model has loaded or failed and a few frames beyond,
// then torn down as an area change does, with nothing left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngobj.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_world.h"
#include "engine/core/rpworld.h"
#include "state/vost_dat.h"

namespace {

const std::string kDisc = "fuzz-dng-area-disc";

bool up() {
  static bool ok = [] {
    for (const char* d : {"", "/3D", "/3D/DUNGEON", "/3D/DUNGEON/PACK"}) ::mkdir((kDisc + d).c_str(), 0755);
    if (!vostHarnessUp({.root = false, .disc = kDisc.c_str()})) return false;
    std::atexit([] { std::_Exit(0); });
    return init3dDrawTask(nullptr) && initEtcCameraBeginTask() && initEtcCameraDrawTask() &&
           initEtcCameraEndTask() && initShowRasterTask();
  }();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!up() || size > (1u << 20)) return 0;
  {
    FILE* f = std::fopen((kDisc + "/3D/DUNGEON/PACK/DNG062.BIN").c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  DngWk* wk = k_getDngWk();
  St_SetGlobalMapId(0, 62);
  ProcessRecord* owner = startProcess("fuzz owner", 2113, nullptr, nullptr, nullptr);
  ProcessRecord* reader = k_createDungeonAreaReadCTL(owner);
  ProcessRecord* loader = k_loadDungeon(reader, 62);
  k_areaSetLoader(reader, loader);
  for (int frame = 0; frame < 300 && !k_checkDungeonReadEnd(loader); ++frame) Idle();
  RpWorld* world = k_getDungeonWorld(loader);
  RpWorld* collis = k_getDungeonCollis(loader);
  wk->hit2d = k_getDungeonHit2D(loader);
  if (wk->hit2d) {
    createDff(reader);
    for (int frame = 0; frame < 60 && !k_dngDffAllLoaded(activeWorldIdx); ++frame) Idle();
    for (int frame = 0; frame < 3; ++frame) Idle();
  }
  k_destroyDngDffAll(activeWorldIdx);
  k_decRefTexDictionary(k_getTexDictionaryMergeList(loader));
  killProcess(owner);
  for (int frame = 0; frame < 30 && (TopRwTextureReadCb.next || searchProcessName("dff read reaper")); ++frame)
    Idle();
  Idle();
  Idle();
  if (world) RpWorldDestroy(world);
  if (collis) RpWorldDestroy(collis);
  k_deleteHit2D(wk->hit2d);
  wk->hit2d = nullptr;
  k_clearDngWkVisit();
  for (u16 e = DNG_CBUFF_FIRST; e <= DNG_CBUFF_LAST; ++e) St_SetExist(e, 0);
  return 0;
}
