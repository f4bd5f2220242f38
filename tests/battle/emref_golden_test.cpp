// The kind-0 enemy drawn: its actor, run by the sample disc's own script, on a checkered floor, seen
// from the viewer it turns to face: standing in its wait loop, and mid-lunge with its after-image.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "battle/d_btlctl.h"
#include "battle/d_btlres.h"
#include "battle/d_effctl.h"
#include "battle/d_emref.h"
#include "battle/emasm.h"
#include "battle/emsample.h"
#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rpcollis.h"
#include "battle/emref_fixture.h"
#include "golden.h"
#include "platform/kernel/kernel.h"
#include "rwwrite/collwrite.h"
#include "state/vost_dat.h"
#include "view/view.h"
#include "view/viewanim.h"

namespace {

// A floor of 1-unit squares in two greys, from (-4, -3) to (4, 5), at y = 0.
std::vector<uint8_t> checker_floor() {
  std::vector<float> soup;
  std::vector<uint8_t> shade;
  for (int z = -3; z < 5; ++z)
    for (int x = -4; x < 4; ++x) {
      const float x0 = float(x), x1 = float(x + 1), z0 = float(z), z1 = float(z + 1);
      soup.insert(soup.end(), {x0, 0, z0, x1, 0, z1, x1, 0, z0, x0, 0, z0, x0, 0, z1, x1, 0, z1});
      shade.push_back((x + z) & 1 ? 150 : 95);
    }
  rwwrite::World w = rwwrite::collisionWorld(soup, 0);
  w.format |= 0x02 | 0x08;
  w.materials = {rwwrite::Material{}};
  w.storeMeshes = true;
  rwwrite::Sector& s = *w.root;
  for (size_t v = 0; v < s.positions.size() / 3; ++v) {
    const uint8_t g = shade[v / 6];
    s.prelit.insert(s.prelit.end(), {g, g, uint8_t(g + 10), 255});
  }
  return rwwrite::worldFile(w);
}

// As the game attaches them: collision first, then the animation plugins and their pipes.
void em_view_attach() {
  RpCollisionPluginAttach();
  view::attachAnimPlugins();
}

struct Scene {
  ProcessRecord* ctl = nullptr;
  EmRefActor* actor = nullptr;
  std::string error;
};

// The actor with the sample script and body, updated `frames` times after `label` was started.
view::Result draw_enemy(s32 label, int frames) {
  static Scene sc;
  sc = {};
  view::Options o;
  o.bytes = checker_floor();
  o.attach = em_view_attach;
  o.yaw = 0.0f;
  o.pitch = 12.0f;
  o.distance = 5.5f;
  o.target[1] = 1.0f;
  o.lights = false;
  o.width = 256, o.height = 224, o.videoMode = 66;
  o.scene = [label, frames](RpWorld* world, RwCamera* camera, RpClump*) {
    ee_kernel_init();
    Init_StBuff();
    k_clearDngWkAll();
    DngWk* wk = k_getDngWk();
    wk->frameCtl = k_createFrameCtrl_(nullptr, 0, 0, 0.8f);
    processMain();
    // The viewer the actor turns to is where the camera is.
    RwFrame* eye = k_frameGetRwFrame(wk->frameCtl);
    RwFrameTransform(eye, RwFrameGetLTM(rwObjectHasFrameGetFrame(&camera->object)), rwCOMBINEREPLACE);
    // The effect manager, for the effects the script declares (none on this disc: they are ready with
    // nothing to play).
    D_EFFCTL_Init();
    D_EFFCTL_StartProc(nullptr);
    sc.ctl = D_BTLCTL_StartProc(nullptr);
    BtlResourceSet* set = D_BTLRES_CreateSet(0);
    BtlCtlWork* c = D_BTLCTL_GetCtlWork();
    c->res = set;
    c->flags |= BTLCTL_RES_LOADED;
    c->collis = world;
    std::ifstream in(std::string(VOST_SOURCE_DIR) + "/tools/disc/data/battle/em000.ems");
    const emasm::Result r = emasm::assemble(std::string(std::istreambuf_iterator<char>(in), {}));
    if (!r.errors.empty()) {
      sc.error = r.errors.front();
      return;
    }
    D_EMREF_ReadCommand(&set->slot[0].commands, r.stream.data(), u32(r.stream.size()), "em000", 1);
    s32 n = 0;
    for (const rwwrite::Clump& part : emsample::enemyParts()) set->slot[0].collisions[n++] = em_read_clump(rwwrite::clumpFile(part));
    sc.actor = D_EMREF_Create(0);
    // The model reads of the engine-stream reader, done here at once.
    const std::vector<uint8_t> body = rwwrite::clumpFile(emsample::enemyClump());
    for (u8 m = 0; m < sc.actor->modelNum; ++m) {
      RpClump* k = em_read_clump(body);
      RpClumpForAllAtomics(
          k,
          [](RpAtomic* a, void*) {
            RpAtomicGetGeometry(a)->flags |= rpGEOMETRYMODULATEMATERIALCOLOR;
            return a;
          },
          nullptr);
      sc.actor->models[m].clump = k;
    }
    D_EMREF_Initialize(sc.actor);
    // The update that ends the loading runs the init label.
    int loading = 0;
    for (; loading < 120 && D_EMREF_Sync(sc.actor); ++loading) {
      H_CDvdSeq();
      processMain();
      D_EMREF_Update(sc.actor);
    }
    if (loading == 0) D_EMREF_Update(sc.actor);
    D_EMREF_RunDefCmds(sc.actor, 1);
    D_EMREF_Update(sc.actor);
    if (label != 1) D_EMREF_RunDefCmds(sc.actor, label);
    for (int i = 0; i < frames; ++i) D_EMREF_Update(sc.actor);
  };
  o.draw = [](RwCamera*) {
    if (sc.actor) D_EMREF_Render(sc.actor);
  };
  o.cleanup = [](RpWorld*) {
    D_EMREF_Release(sc.actor);
    sc.actor = nullptr;
    if (BtlCtlWork* c = D_BTLCTL_GetCtlWork()) c->collis = nullptr;
    if (sc.ctl) killProcess(sc.ctl);
    if (g_effctl_proc) killProcess(g_effctl_proc);
    DngWk* wk = k_getDngWk();
    if (wk->frameCtl) killProcess(wk->frameCtl);
    wk->frameCtl = nullptr;
    for (int i = 0; i < 3; ++i) processMain();
    k_clearDngWkAll();
  };
  view::Result res = view::render(o);
  if (res.error.empty()) res.error = sc.error;
  return res;
}

TEST(EmRefGolden, TheEnemyStandsFacingTheViewer) {
  const view::Result r = draw_enemy(1, 3);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("battle", "emref_standing", r.picture.width, r.picture.height, r.picture.rgba);
}

TEST(EmRefGolden, TheEnemyMidLungeWithItsAfterImage) {
  const view::Result r = draw_enemy(EMREF_LBL_ATTACK0, 4);
  ASSERT_EQ(r.error, "");
  EXPECT_GOLDEN("battle", "emref_attack", r.picture.width, r.picture.height, r.picture.rgba);
}

}  // namespace
