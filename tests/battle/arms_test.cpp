// The hero's arms on a board built in code: ballistic solutions, projectile lives and flight, the
// site pointer, costs and action availability, reloading, bursts and sword strikes, with the
// command ring settled on its weapon page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/board_fixture.h"
#include "battle/d_armctl.h"
#include "battle/d_armctl_int.h"
#include "battle/d_btlres.h"
#include "battle/d_emref.h"
#include "battle/emasm.h"
#include "battle/emref_fixture.h"
#include "battle/d_effctl.h"
#include "battle/d_effstk.h"
#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vost.h"
#include "dungeon/h_cmdicon.h"
#include "dungeon/h_gunsite.h"
#include "dungeon/h_radar.h"
#include "dungeon/k_brkwall.h"
#include "dungeon/pending.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rpcollis.h"
#include "engine/world_fixture.h"
#include "rwwrite/collwrite.h"
#include "state/st_tbl.h"

namespace {

// ---- ballistic solutions ----

struct Ballistic {
  const char* name;
  RwV3d from, to;
  f32 speed, gravity;
  bool steep;  // the steeper solution is checked too (at 300 units a second it is ill-conditioned)
};

// Where a launch at v (units per second) stands after t seconds under gravity g.
RwV3d fly(const RwV3d& from, const RwV3d& v, f32 g, f32 t) {
  return RwV3d{from.x + v.x * t, from.y + v.y * t - g * t * t / 2.0f, from.z + v.z * t};
}

TEST(ArmsBallistics, BothSolutionsOfASpeedReachTheTargetAndTheFirstIsFlatter) {
  const Ballistic cases[] = {
      {"level", {0, 1, 0}, {10, 1, 0}, 30.0f, 9.8f, true},
      {"uphill", {0, 0, 0}, {6, 3, 8}, 25.0f, 9.8f, true},
      {"downhill", {1, 5, 1}, {-7, 0, 4}, 20.0f, 9.8f, true},
      {"fast bullet", {0, 1, 0}, {0.5f, 1.2f, 6}, 300.0f, 9.8f, false},
      {"slow shell", {0, 1, 0}, {3, 0, 12}, 16.0f, 9.8f, true},
  };
  for (const Ballistic& c : cases) {
    RwV3d v[2];
    s32 frames[2] = {-1, -1};
    D_ARMCTL_GetVVAFFAV(v, frames, &c.from, &c.to, c.speed, c.gravity);
    const f32 d = std::hypot(c.to.x - c.from.x, c.to.z - c.from.z);
    for (s32 i = 0; i < (c.steep ? 2 : 1); ++i) {
      const f32 u = std::hypot(v[i].x, v[i].z);
      ASSERT_GT(u, 0.0f) << c.name;
      const f32 T = d / u;
      EXPECT_NEAR(std::sqrt(u * u + v[i].y * v[i].y), c.speed, c.speed * 1e-3f) << c.name << " solution " << i;
      const RwV3d at = fly(c.from, v[i], c.gravity, T);
      EXPECT_NEAR(at.x, c.to.x, 0.02f) << c.name << " solution " << i;
      EXPECT_NEAR(at.y, c.to.y, 0.05f) << c.name << " solution " << i;
      EXPECT_NEAR(at.z, c.to.z, 0.02f) << c.name << " solution " << i;
      EXPECT_EQ(frames[i], s32(60.0f * T)) << c.name;
    }
    EXPECT_LE(v[0].y, v[1].y) << c.name << ": solution 0 is the flatter path";
  }
}

TEST(ArmsBallistics, ALevelTargetRisesByHalfTheFallOfItsFlight) {
  const RwV3d from{0, 2, 0}, to{0, 2, 12};
  RwV3d v[2];
  D_ARMCTL_GetVVAFFAV(v, nullptr, &from, &to, 40.0f, 9.8f);
  for (s32 i = 0; i < 2; ++i) {
    const f32 T = 12.0f / v[i].z;
    EXPECT_NEAR(v[i].y, 9.8f * T / 2.0f, 1e-4f * v[i].y) << i;
    EXPECT_FLOAT_EQ(v[i].x, 0.0f);
  }
}

TEST(ArmsBallistics, AnElevationReachesTheTargetAndDegenerateCoursesStayFinite) {
  const RwV3d from{0, 0, 0}, to{8, 1, 6};
  RwV3d v;
  s32 frames = -1;
  D_ARMCTL_GetVVAFFEA(&v, &frames, &from, &to, 45.0f, 9.8f);
  const f32 u = std::hypot(v.x, v.z);
  EXPECT_NEAR(v.y, u, 1e-3f) << "45 degrees rises as fast as it goes";
  const RwV3d at = fly(from, v, 9.8f, 10.0f / u);
  EXPECT_NEAR(at.y, to.y, 0.02f);
  EXPECT_EQ(frames, s32(60.0f * 10.0f / u));
  // Straight above, and a target out of reach of the speed: finite answers, no division by zero.
  const RwV3d above{0, 5, 0}, far{500, 0, 0};
  RwV3d two[2];
  s32 f2[2];
  D_ARMCTL_GetVVAFFAV(two, f2, &from, &above, 10.0f, 9.8f);
  EXPECT_FLOAT_EQ(two[0].y, 10.0f);
  EXPECT_EQ(f2[0], 30);
  D_ARMCTL_GetVVAFFAV(two, f2, &from, &far, 10.0f, 9.8f);
  for (const RwV3d& r : two) EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z));
  D_ARMCTL_GetVVAFFEA(&v, &frames, &from, &above, 45.0f, 9.8f);
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
}

TEST(ArmsBallistics, AFlightLastsTheLowByteOfItsTableLifeAndNeverWrapsPastZero) {
  const struct {
    s32 life, frames;
  } cases[] = {{5, 5}, {300, 44}, {600, 88}, {255, 255}, {256, 256}, {512, 256}, {0, 256}};
  for (const auto& c : cases) EXPECT_EQ(armctl::flight_frames(c.life), c.frames) << c.life;
}

TEST(ArmsSite, StickStepsHaveADeadZoneAndFullDeflection) {
  const struct {
    u8 v;
    f32 step;
  } cases[] = {{128, 0.0f}, {90, 0.0f}, {165, 0.0f}, {89, -8.0f / 90.0f}, {166, 8.0f / 90.0f}, {0, -8.0f}, {255, 8.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(D_ARMCTL_StickStep(c.v), c.step) << int(c.v);
}

// ---- the weapons' effects ----

// A stock whose effect the disc lacks never gets an instance to play: every effect a sample weapon
// names is one of the sample disc's.
TEST(ArmsTables, EveryWeaponEffectIsOnTheSampleDisc) {
  std::vector<std::pair<std::string, s16>> named;
  auto add = [&](const char* what, s32 row, s16 id) {
    if (id != -1) named.push_back({std::string(what) + " " + std::to_string(row), id});
  };
  for (s32 r = 0; const gun_data_fmt* g = GetItemGunTblPtr(r); ++r) {
    for (s16 id : {g->muzzleEffect, g->muzzle2Effect, g->impactEffect, g->damageEffect}) add("gun", r, id);
  }
  for (s32 r = 0; const sword_data_fmt* w = GetItemSwordTblPtr(r); ++r) {
    for (s16 id : {w->swingEffect, w->damageEffect}) add("sword", r, id);
  }
  for (s32 r = 0; const bomb_data_fmt* b = GetItemBombTblPtr(r); ++r) {
    for (s16 id : {b->prjEffect, b->impactEffect, b->damageEffect}) add("bomb", r, id);
  }
  for (s32 r = 0; const tama_data_fmt* t = GetItemTamaTblPtr(r); ++r) add("ammunition", r, t->prjEffect);
  ASSERT_GT(named.size(), 100u);
  for (const auto& [what, id] : named) {
    char name[32];
    std::snprintf(name, sizeof name, "/disc/EFFECT/ES%03d00.BIN", id);
    EXPECT_TRUE(std::filesystem::exists(std::string(VOST_BINARY_DIR) + name)) << what << " names effect " << id;
  }
}

// ---- the arms on a board ----

// Effect-stock handles alive.
s32 stock_count() {
  const auto* w = d_effstk ? static_cast<const EffStkWork*>(d_effstk->data) : nullptr;
  s32 n = 0;
  for (const EffStkHandle* h = w ? w->head : nullptr; h; h = h->next) ++n;
  return n;
}

// A signal of an effect instance's script sent to the callback its owner set, as a playing effect
// sends it; false when the sub-instance has no callback.
bool signal(void* instance, s32 sub, u16 what) {
  auto* i = static_cast<EffInstance*>(instance);
  if (!i || sub >= i->count || !i->subs[sub].signal) return false;
  i->subs[sub].signal(what, 0, i->subs[sub].signalData);
  return true;
}

class ArmsTest : public BattleBoardTest {
 protected:
  // The weapons' effects come from the effect stock: the effect manager runs for the whole board,
  // so it starts before the board counts its memory and ends after its check. The board has no
  // disc: the effects load as ready, and their instances as ready with nothing to play.
  void SetUp() override {
    ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE}));
    D_EFFCTL_Init();
    ASSERT_NE(D_EFFCTL_StartProc(nullptr), nullptr);
    processMain();
    BattleBoardTest::SetUp();
    // The first gun sight, radar and wall sequence of the run ask for their billboard groups, whose
    // reads stay pending on a board without a disc: let that happen before the fixture counts what
    // the arms allocate.
    static bool warmed = false;
    if (!warmed) {
      ProcessRecord* sight = startH_GunSiteDraw(nullptr, 256.0f, 224.0f, 169.0f);
      ProcessRecord* radar = startH_RadarDraw(nullptr);
      ProcessRecord* wall = k_startBreakBrickAnim(nullptr);
      for (int i = 0; i < 30; ++i) frame();
      killProcess(sight);
      killProcess(radar);
      if (wall) killProcess(wall);
      for (int i = 0; i < 3; ++i) frame();
      // A floor y = 0 for the tests that need a world, made once for the run (the engine is kept
      // up between tests).
      floor_ = readWorld(rwwrite::worldFile(rwwrite::collisionWorld(
          {-100, 0, -100, -100, 0, 100, 100, 0, -100, 100, 0, -100, -100, 0, 100, 100, 0, 100}, 0)));
      // A body part of the enemies that have one, kept for the run: the engine's free lists then
      // keep the blocks the parts take, and a test's parts give back what they took.
      static RpClump* part = em_read_clump(rwwrite::clumpFile(emsample::boxClump({0, 1, 0}, {0.5f, 1, 0.5f}, {255, 0, 0, 255})));
      ASSERT_NE(part, nullptr);
      warmed = true;
      alloc_ = gnAllocSize;
    }
    setMap({floor_layer(12, 12)});
    up();
    place(hero(), 0, 5, 5, 2);
    neutral();
    equip(0, 0, 1);    // gun 0: bullets of type 1, single shots
    equip(1, 55, 1);   // sword record 21
    equip(2, 68, 3);   // bomb record 3
    bag(7, 334, 50);
    rounds(0, 6);
    stocks0_ = stock_count();
    DngWk* wk = k_getDngWk();
    weapon_page();
    wk->arms = D_ARMCTL_StartProc(nullptr);
    ASSERT_NE(wk->arms, nullptr);
    D_ARMCTL_Active();
    // No sound service runs on this board: the weapons' banks count as loaded.
    for (s32 s = 4; s < 7; ++s) H_SeReadCb[s].state = SE_READ_LOADED;
    frame();
  }
  // The slots rebuilt from the equipment as it is now, their weapons' banks counted as loaded (no
  // sound service runs on this board), and a frame for the slots to take them.
  void rearm() {
    D_ARMCTL_ChangeArms_(arms());
    for (s32 s = 4; s < 7; ++s) H_SeReadCb[s].state = SE_READ_LOADED;
    frame();
  }
  void TearDown() override {
    DngWk* wk = k_getDngWk();
    if (wk->arms) killProcess(wk->arms);
    wk->arms = nullptr;
    if (wk->cmdIcon) killProcess(wk->cmdIcon);
    wk->cmdIcon = nullptr;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(stock_count(), stocks0_) << "the arms left effect stocks behind";
    if (cam_) CameraA = savedCam_;
    cam_ = nullptr;
    BattleBoardTest::TearDown();
    if (g_effctl_proc) killProcess(g_effctl_proc);
    for (int i = 0; i < 3; ++i) processMain();
  }
  // The command ring stands settled on its weapon page, where the command panel gives the weapons
  // their buttons. Its pictures are not on this board, so the ring and its icons are put in their
  // settled states rather than brought in.
  static void weapon_page() {
    ProcessRecord* ring = k_getDngWk()->cmdIcon = startH_CmdIconDraw(nullptr);
    CmdIconWork* w = H_CmdIconWork(ring);
    ASSERT_NE(w, nullptr);
    w->state = 3;
    w->visible = 1;
    w->page = 1;
    for (s32 i = 0; i < CMDICON_ICONS; ++i) {
      const CmdIconBlock b{420.0f, 300.0f, u16(i % 3), 0, 45.0f * f32(i)};  // command icons: they never rebuild
      w->icon[i] = startH_CmdIconDrawSub(ring, &b);
      CmdIconSubWork* s = H_CmdIconSubWork(w->icon[i]);
      ASSERT_NE(s, nullptr);
      s->state = 3;
    }
  }
  static void neutral() {
    pADiNFO[0].pressed = pADiNFO[0].held = 0;
    pADiNFO[0].lx = pADiNFO[0].ly = 128;
  }
  void frame() {
    H_CDvdSeq();
    processMain();
    H_RWWRAP_RESUME();
    ee_wait_vsync();
  }
  // One frame with the button newly pressed (and held), then released.
  void press(u16 b) {
    pADiNFO[0].pressed = b, pADiNFO[0].held = b;
    frame();
    neutral();
  }
  static void equip(s32 slot, u16 item, u16 n) {
    St_SetItemId(slot, item);
    St_SetItemNum(slot, n);
    St_CopyItemData(slot, item);
  }
  static void bag(s32 slot, u16 item, u16 n) { equip(slot, item, n); }
  static void rounds(s32 slot, u16 n) { std::memcpy(St_GetItemData(slot)->raw + GUN_OFS_TAMA_NOW, &n, 2); }
  static void magazine(s32 slot, u16 n) { std::memcpy(St_GetItemData(slot)->raw + GUN_OFS_TAMA_MAX, &n, 2); }
  ProcessRecord* arms() { return k_getDngWk()->arms; }
  ArmCtlWork* aw() { return D_ARMCTL_GetWork(arms()); }
  ArmSlot* slot(s32 i) { return &aw()->slots[i]; }
  // Frames until the slot's effects are ready (it was readied), at most the limit.
  bool ready(s32 i, int limit = 5) {
    for (int k = 0; k < limit && !(slot(i)->flags & ARM_RES_READY); ++k) frame();
    return slot(i)->flags & ARM_RES_READY;
  }
  // The sight's pictures are not on this board, so a sight stands before its opening, where it
  // reports itself open. Held: it stands as one still closing in; let go: it has closed in.
  void hold_sight() {
    GunSiteWork* g = H_GunSiteWork(aw()->gunSite);
    ASSERT_NE(g, nullptr);
    g->target = 300;
  }
  void open_sight() {
    if (GunSiteWork* g = H_GunSiteWork(aw()->gunSite)) g->count = g->target;
  }
  // A camera at the hero's frame, one unit up, looking along +z.
  void camera() {
    savedCam_ = CameraA;
    // A camera without rasters, made once for the run (the engine is kept up between tests): the
    // aim needs only its frame and view window.
    static RwCamera* made = nullptr;
    if (!made) {
      made = RwCameraCreate();
      ASSERT_NE(made, nullptr);
      RwCameraSetFrame(made, RwFrameCreate());
      const RwV2d window{0.5f, 0.375f};
      RwCameraSetViewWindow(made, &window);
    }
    cam_ = made;
    RwV3d hp;
    D_ARMCTL_GetHeroPosition(&hp);
    RwFrame* f = RwCameraGetFrame(cam_);
    const RwV3d at{hp.x, hp.y + 1.0f, hp.z};
    RwFrameTranslate(f, &at, rwCOMBINEREPLACE);
    RwFrameUpdateObjects(f);
    CameraA = cam_;
  }
  BtlTarget* ball(u8 id, s32 kind, s32 x, s32 y, const RwV3d& at) {
    BtlTarget* t = enemy(id, kind, 0, x, y, 0);
    if (!t) return nullptr;
    EmRefActor* actor = static_cast<BtlEnemyWork*>(t->typeWork)->actor;
    D_EMREF_SetOrigin(actor, at.x, at.y, at.z);
    // A shown actor stands where its root frame is: put that at the same place.
    if (actor->root) {
      RwFrameTranslate(actor->root, &at, rwCOMBINEREPLACE);
      RwFrameUpdateObjects(actor->root);
    }
    return t;
  }
  // An enemy of kind 0 with a body, standing with its origin at `at`: battle 0's resource set is
  // built here once for the test, its slot holding a pillar (1 x 2 x 1 on the origin) and, above it,
  // a marked head (0.6 across, centred 2.5 up), and a script that hangs both under the actor's
  // frame; the actor is shown and ready.
  BtlTarget* solid(u8 id, s32 x, s32 y, const RwV3d& at) {
    BtlCtlWork* c = D_BTLCTL_GetCtlWork();
    if (!c) return nullptr;
    if (!c->res) {
      BtlResourceSet* set = D_BTLRES_CreateSet(0);
      if (!set) return nullptr;
      const std::pair<std::array<float, 3>, std::array<float, 3>> boxes[2] = {{{0, 1, 0}, {0.5f, 1, 0.5f}},
                                                                            {{0, 2.5f, 0}, {0.3f, 0.3f, 0.3f}}};
      for (s32 i = 0; i < 2; ++i)
        set->slot[0].collisions[i] =
            em_read_clump(rwwrite::clumpFile(emsample::boxClump(boxes[i].first, boxes[i].second, {255, 0, 0, 255})));
      const emasm::Result r = emasm::assemble(
          "create:\n threads 1\n frames 1\n return\ninit:\n frame 1\n attach 255\n place 0.0 0.0 0.0\n"
          " validate 0\n hangpart\n validate 1\n hangpart\n markpart\n return\n");
      if (!r.errors.empty() || !D_EMREF_ReadCommand(&set->slot[0].commands, r.stream.data(), u32(r.stream.size()), "TEST", 1))
        return nullptr;
      c->res = set;
      c->flags |= BTLCTL_RES_LOADED;
    }
    BtlTarget* t = enemy(id, 0, 0, x, y, 2);
    if (!t) return nullptr;
    EmRefActor* actor = static_cast<BtlEnemyWork*>(t->typeWork)->actor;
    if (!actor || actor->partNum != 2) return nullptr;
    D_EMREF_Initialize(actor);
    for (int i = 0; i < 30 && D_EMREF_Sync(actor); ++i) {
      frame();
      D_EMREF_Update(actor);
    }
    actor->flags &= ~EMREF_FACE_VIEWER;
    D_EMREF_SetOrigin(actor, at.x, at.y, at.z);
    if (actor->root) {
      RwFrameTranslate(actor->root, &at, rwCOMBINEREPLACE);
      RwFrameUpdateObjects(actor->root);
    }
    D_EMREF_Update(actor);
    return D_EMREF_Sync(actor) ? nullptr : t;
  }
  static bool weak_hit(const BtlTarget* t) {
    return static_cast<const BtlEnemyWork*>(t->typeWork)->flags & BTLEN_WEAK_HIT;
  }
  // The hit reactions an enemy has taken, newest first: the direction of each.
  static std::vector<s32> reactions(const BtlTarget* t) {
    std::vector<s32> out;
    for (const BtlDamageReaction* r = static_cast<const BtlEnemyWork*>(t->typeWork)->reactions; r; r = r->next)
      out.push_back(r->dir);
    return out;
  }
  s32 stocks0_ = 0;
  static inline RpWorld* floor_ = nullptr;
  RwCamera* cam_ = nullptr;
  RwCamera* savedCam_ = nullptr;
};

TEST_F(ArmsTest, TheDayZeroEquipmentBuildsThreeSlotsWithTheirStocks) {
  const struct {
    s32 kind, record, stocks;
  } want[3] = {{ARM_KIND_GUN, 0, 3}, {ARM_KIND_SWORD, 21, 2}, {ARM_KIND_BOMB, 3, 3}};
  for (s32 i = 0; i < 3; ++i) {
    EXPECT_EQ(slot(i)->kind, want[i].kind) << i;
    EXPECT_EQ(slot(i)->record, want[i].record) << i;
    EXPECT_EQ(slot(i)->flags, u32(ARM_PRESENT)) << i << ": the bank has loaded";
    EffStkHandle* h[ARM_STOCKS];
    s32 n = 0;
    D_ARMCTL_GetHandleArm(slot(i), h, &n);
    EXPECT_EQ(n, want[i].stocks) << i << ": gun 0 is not dual-wieldable and its bullets have no effect";
    EXPECT_EQ(H_SeReadCb[4 + i].set, i == 0 ? ARMS_SE_SET_GUN : i == 1 ? ARMS_SE_SET_SWORD : ARMS_SE_SET_BOMB);
  }
  // An empty equipment slot gives a slot of kind 255 whose button does nothing.
  St_SetItemId(1, ST_NONE);
  St_SetItemNum(1, 0);
  D_ARMCTL_ChangeArms_(arms());
  EXPECT_EQ(slot(1)->kind, ARM_KIND_EMPTY);
  EXPECT_EQ(slot(1)->flags, 0u);
  press(PAD_TRIANGLE);
  EXPECT_EQ(D_ARMCTL_IsEquipArms(), 0);
}

TEST_F(ArmsTest, ProjectilesKeepTheLowByteOfTheirTableLife) {
  // Gun 0 fires bullets of 5 frames, gun 5 shells of 300, gun 36 the beam of 600.
  const struct {
    u16 item;
    s32 life, frames;
  } cases[] = {{0, 5, 5}, {5, 300, 44}, {332, 600, 88}};
  for (const auto& c : cases) {
    equip(0, c.item, 1);
    D_ARMCTL_ChangeArms_(arms());
    ASSERT_EQ(D_ARMCTL_GetPrjLife(slot(0)), c.life) << c.item;
    const RwV3d start{0, 50, 0}, v{0, 0, 0.01f};
    D_ARMCTL_RegistProjectile(arms(), 0, 0, &start, &v);
    ASSERT_EQ(aw()->projectiles[0].life, c.frames);
    EXPECT_EQ(D_ARMCTL_IsStable_NOLost(), 0) << "a flying projectile keeps the arms unstable";
    s32 flown = 0;
    while ((aw()->projectiles[0].flags & ARMPRJ_FLYING) && flown < 300) {
      D_ARMCTL_UpdateProjectiles(arms());
      ++flown;
    }
    EXPECT_EQ(flown, c.frames) << c.item;
  }
}

TEST_F(ArmsTest, FlightFallsUnderGravityAndTheTableDropsShotsPastTwenty) {
  const RwV3d start{0, 50, 0}, v{0, 0, 5};
  D_ARMCTL_RegistProjectile(arms(), 0, 0, &start, &v);
  ArmProjectile& p = aw()->projectiles[0];
  EXPECT_EQ(p.flags, ARMPRJ_FLYING | ARMPRJ_GUN);
  const f32 g = 9.8f / 3600.0f;
  D_ARMCTL_UpdateProjectiles(arms());
  EXPECT_FLOAT_EQ(p.position.z, 5.0f);
  EXPECT_FLOAT_EQ(p.position.y, 50.0f - g);
  EXPECT_FLOAT_EQ(p.velocity.y, -g);
  D_ARMCTL_UpdateProjectiles(arms());
  EXPECT_FLOAT_EQ(p.velocity.y, -2 * g) << "each frame drops 9.8/3600 more";
  for (s32 i = 0; i < 25; ++i) D_ARMCTL_RegistProjectile(arms(), 0, 0, &start, &v);
  s32 flying = 0;
  for (const ArmProjectile& r : aw()->projectiles) flying += (r.flags & ARMPRJ_FLYING) ? 1 : 0;
  EXPECT_EQ(flying, ARM_PROJECTILES);
  for (s32 i = 0; i < 6; ++i) D_ARMCTL_UpdateProjectiles(arms());
  EXPECT_EQ(D_ARMCTL_IsStable_NOLost(), 1) << "every bullet's life is over";
}

TEST_F(ArmsTest, TheSitePointerIsClampedToTheScreenAndSpreadSitesStayWithin100Pixels) {
  camera();
  press(PAD_SQUARE);
  ASSERT_TRUE(D_ARMCTL_IsEquip(arms(), 0));
  for (int i = 0; i < 30; ++i) frame();
  const struct {
    f32 x, y;
    u8 lx, ly;
    f32 wantX, wantY;
  } cases[] = {
      {3, 100, 0, 128, 0, 100}, {510, 100, 255, 128, 512, 100}, {100, 445, 128, 255, 100, 448},
      {100, 2, 128, 0, 100, 0},  {200, 200, 89, 166, 200 - 8.0f / 90, 200 + 8.0f / 90},
  };
  for (const auto& c : cases) {
    const f32 xy[2] = {c.x, c.y};
    D_ARMCTL_SetSitePointer(arms(), xy);
    pADiNFO[0].lx = c.lx, pADiNFO[0].ly = c.ly;
    frame();
    EXPECT_FLOAT_EQ(aw()->siteX, c.wantX) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(aw()->siteY, c.wantY) << c.x << "," << c.y;
  }
  neutral();
  aw()->siteCount = 5;
  for (s32 round = 0; round < 20; ++round) {
    D_ARMCTL_UpdateRandomSite(arms());
    for (s32 k = 1; k < 5; ++k)
      EXPECT_LE(std::hypot(aw()->siteOffset[k][0], aw()->siteOffset[k][1]), 100.0f) << round << "/" << k;
  }
}

TEST_F(ArmsTest, CostsAndActionAvailabilityFollowRoundsAmmunitionAndStatus) {
  const gun_data_fmt* g = GetItemGunTblPtr(0);
  const sword_data_fmt* sw = GetItemSwordTblPtr(21);
  const bomb_data_fmt* b = GetItemBombTblPtr(3);
  struct Case {
    const char* name;
    s32 index;
    u16 loaded, ammo, bombs;
    u32 status;
    s32 ok, ap;
  };
  const Case cases[] = {
      {"gun with rounds", 0, 6, 50, 3, 0, 1, g->apCost},
      {"empty gun, ammunition in the bag", 0, 0, 50, 3, 0, 1, g->reloadAp},
      {"empty gun, no ammunition", 0, 0, 0, 3, 0, 0, -1},
      {"sword", 1, 6, 50, 3, 0, 1, sw->apCost},
      {"bombs", 2, 6, 50, 3, 0, 1, b->apCost},
      {"no bombs left", 2, 6, 50, 0, 0, 0, -1},
      {"hero status 0x40", 1, 6, 50, 3, 0x40, 0, -1},
      {"hero status 0x200", 0, 6, 50, 3, 0x200, 0, -1},
  };
  for (const Case& c : cases) {
    rounds(0, c.loaded);
    if (c.ammo) bag(7, 334, c.ammo);
    else bag(7, ST_NONE, 0);
    St_SetItemNum(2, c.bombs);
    St_SetBadStatus(0, c.status);
    s32 ap = -1;
    EXPECT_EQ(D_ARMCTL_EnableAction(arms(), c.index, &ap), c.ok) << c.name;
    EXPECT_EQ(ap, c.ap) << c.name;
    if (c.ok) {
      EXPECT_EQ(D_ARMCTL_GetCostAp(arms(), slot(c.index)), c.ap) << c.name;
    }
  }
  St_SetBadStatus(0, 0);
}

TEST_F(ArmsTest, ReloadingFillsTheMagazineFromTheBagStacksInOrder) {
  struct Case {
    const char* name;
    u16 magazine;
    std::vector<std::pair<u16, u16>> stacks;  // bag slots 5.. (item, count)
    s32 loaded;
    std::vector<u16> left;
  };
  const u16 other = 340;  // ammunition of type 7, which gun 0 does not take
  const Case cases[] = {
      {"30 from 20 and 20", 30, {{334, 20}, {334, 20}}, 30, {0, 10}},
      {"a stack exactly the room", 30, {{334, 10}, {334, 20}, {334, 5}}, 30, {0, 0, 5}},
      {"other ammunition is passed over", 30, {{other, 40}, {334, 12}}, 12, {40, 0}},
  };
  for (const Case& c : cases) {
    for (s32 s = 5; s < 20; ++s) bag(s, ST_NONE, 0);
    for (size_t i = 0; i < c.stacks.size(); ++i) bag(s32(5 + i), c.stacks[i].first, c.stacks[i].second);
    magazine(0, c.magazine);
    rounds(0, 0);
    ASSERT_EQ(D_ARMCTL_ValuableReloadGun(slot(0)), 1) << c.name;
    D_ARMCTL_ReloadGun(arms(), slot(0));
    EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), c.loaded) << c.name;
    for (size_t i = 0; i < c.left.size(); ++i) {
      EXPECT_EQ(St_GetItemNum(s32(5 + i)), c.left[i]) << c.name << " slot " << 5 + i;
      if (c.left[i] == 0) {
        EXPECT_EQ(St_GetItemId(s32(5 + i)), ST_NONE) << c.name;
      }
    }
    EXPECT_TRUE(slot(0)->flags & ARM_RELOADED);
    EXPECT_TRUE(aw()->flags & ARMCTL_RELOADING) << "no weapon action until the sight has reopened";
  }
  for (s32 s = 5; s < 20; ++s) bag(s, ST_NONE, 0);
  EXPECT_EQ(D_ARMCTL_ValuableReloadGun(slot(0)), 0);
}

TEST_F(ArmsTest, ABombBurstHitsEachEnemyInReachOnceWithItsOwnDirection) {
  run();
  // Bomb 3 bursts over its radius; the enemies stand round the burst at (20, 0, 20).
  equip(2, 68, 3);
  D_ARMCTL_ChangeArms_(arms());
  const f32 radius = D_ARMCTL_GetPrjBurstArea(slot(2));
  ASSERT_GT(radius, 1.5f);
  const s32 small = kind_of_size(1);
  ASSERT_GE(small, 0);
  BtlTarget* east = ball(3, small, 6, 5, RwV3d{20.0f + radius - 0.5f, 0, 20});
  BtlTarget* north = ball(4, small, 5, 4, RwV3d{20, 0, 20.0f - 1.0f});
  BtlTarget* away = ball(5, small, 9, 9, RwV3d{20.0f + radius + 3.0f, 0, 20});
  ASSERT_TRUE(east && north && away);
  const s32 hp0 = away->hp;
  ArmProjectile p{};
  p.slot = 2;
  p.flags = ARMPRJ_FLYING;
  p.position = RwV3d{20, 0.5f, 20};
  CollisQuery q{};
  D_ARMCTL_Burst(arms(), &p, &q);
  EXPECT_EQ(reactions(east), std::vector<s32>{3}) << "the burst pushes the eastern enemy east";
  EXPECT_EQ(reactions(north), std::vector<s32>{0}) << "and the northern one north";
  EXPECT_TRUE(reactions(away).empty());
  EXPECT_LT(east->hp, hp0) << "the bomb's hit does damage";
  EXPECT_LT(north->hp, hp0);
  EXPECT_EQ(away->hp, hp0);
  EXPECT_EQ(slot(2)->burstCount, 2);
}

TEST_F(ArmsTest, ASwordStrikesAtTheSwingsSignalZeroEveryTargetOfItsAreaOnce) {
  run();
  hero()->ap = 200;
  const s32 small = kind_of_size(1);
  BtlTarget* front = ball(3, small, 5, 6, RwV3d{10, 0, 12});
  BtlTarget* side = ball(4, small, 8, 8, RwV3d{16, 0, 16});
  ASSERT_TRUE(front && side);
  press(PAD_TRIANGLE);
  ASSERT_TRUE(D_ARMCTL_IsEquip(arms(), 1));
  ASSERT_TRUE(ready(1));
  EXPECT_TRUE(front->flags & BTLTRG_FOCUS) << "the area in front is focused while the sword is readied";
  EXPECT_FALSE(side->flags & BTLTRG_FOCUS);
  const s32 ap = hero()->ap;
  press(PAD_TRIANGLE);
  EXPECT_EQ(hero()->ap, ap - GetItemSwordTblPtr(21)->apCost);
  void* swing = D_EFFSTK_GetInstance(slot(1)->stock[0]);
  ASSERT_NE(swing, nullptr);
  const s32 hp0 = front->hp;
  EXPECT_TRUE(reactions(front).empty()) << "nothing is struck before the swing signals";
  ASSERT_TRUE(signal(swing, 0, 1)) << "the swing's instance carries the arms' signal callback";
  frame();
  EXPECT_TRUE(reactions(front).empty()) << "signals other than 0 strike nothing";
  signal(swing, 0, 0);
  frame();
  EXPECT_EQ(reactions(front).size(), 1u) << "the focused enemy is struck once";
  EXPECT_LT(front->hp, hp0);
  EXPECT_TRUE(reactions(side).empty()) << "the one outside the area is not";
  EXPECT_FALSE(slot(1)->flags & ARM_STRIKE);
}

TEST_F(ArmsTest, UsesAreRefusedWithoutEnoughApAndAnEmptyGunReloadsInstead) {
  ASSERT_NE(ball(9, kind_of_size(1), 1, 1, RwV3d{100, 0, 100}), nullptr);  // the battle goes on
  run();
  camera();
  press(PAD_SQUARE);
  ASSERT_TRUE(ready(0, 60));
  ASSERT_FALSE(aw()->flags & ARMCTL_SITE_OPENING);
  const s32 cost = GetItemGunTblPtr(0)->apCost;
  hero()->ap = u16(cost - 1);
  press(PAD_SQUARE);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 6) << "one AP short: nothing is spent";
  EXPECT_EQ(hero()->ap, cost - 1);
  hero()->ap = u16(cost);
  press(PAD_SQUARE);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 5) << "exactly the cost allows the shot";
  EXPECT_EQ(hero()->ap, 0);
  for (int i = 0; i < 8; ++i) frame();
  // Empty: the use reloads from the bag and pays the reload AP.
  rounds(0, 0);
  hero()->ap = 100;
  press(PAD_SQUARE);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), GetItemGunTblPtr(0)->tamaMax);
  EXPECT_EQ(hero()->ap, 100 - GetItemGunTblPtr(0)->reloadAp);
  EXPECT_EQ(St_GetItemNum(7), 50 - GetItemGunTblPtr(0)->tamaMax);
  EXPECT_TRUE(aw()->flags & ARMCTL_RELOADING);
  hold_sight();
  press(PAD_SQUARE);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), GetItemGunTblPtr(0)->tamaMax) << "no shot until the sight reopened";
  open_sight();
  for (int i = 0; i < 2; ++i) frame();
  EXPECT_FALSE(aw()->flags & ARMCTL_RELOADING);
}

TEST_F(ArmsTest, TwoDualWieldableGunsBecomeADoubleGunThatFiresOneShotPerMember) {
  ASSERT_NE(ball(9, kind_of_size(1), 1, 1, RwV3d{100, 0, 100}), nullptr);
  equip(0, 2, 1);   // guns 2 and 10: dual-wieldable single shots of type 3
  equip(1, 10, 1);
  rounds(0, 4);
  rounds(1, 4);
  rearm();
  run();
  hero()->ap = 200;
  camera();
  press(PAD_SQUARE);
  for (int i = 0; i < 30; ++i) frame();
  press(PAD_TRIANGLE);
  EXPECT_TRUE(aw()->flags & ARMCTL_DOUBLE);
  EXPECT_TRUE(D_ARMCTL_IsDouble(arms(), 0) && D_ARMCTL_IsDouble(arms(), 1));
  EXPECT_TRUE(D_ARMCTL_IsEquip(arms(), 0) && D_ARMCTL_IsEquip(arms(), 1)) << "both stay readied";
  ASSERT_TRUE(ready(1));
  const s32 cost = std::max(GetItemGunTblPtr(2)->apCost, GetItemGunTblPtr(10)->apCost);
  EXPECT_EQ(D_ARMCTL_GetShotAp_DoubleGun(arms()), cost);
  press(PAD_TRIANGLE);  // either member's button fires the pair
  EXPECT_EQ(hero()->ap, 200 - cost);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 3);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(1)), 3);
  s32 flying = 0, from[2] = {0, 0};
  for (const ArmProjectile& p : aw()->projectiles)
    if (p.flags & ARMPRJ_FLYING) ++flying, ++from[p.slot & 1];
  EXPECT_EQ(flying, 2);
  EXPECT_EQ(from[0], 1);
  EXPECT_EQ(from[1], 1);
  for (int i = 0; i < 8; ++i) frame();
  press(PAD_CROSS);
  EXPECT_FALSE(aw()->flags & ARMCTL_DOUBLE);
  EXPECT_FALSE(D_ARMCTL_IsDouble(arms(), 0) || D_ARMCTL_IsDouble(arms(), 1)) << "putting away ends the pair";
  EXPECT_EQ(D_ARMCTL_IsEquipArms(), 0);
}

TEST_F(ArmsTest, ARepeatingGunFiresWhileHeldAndStopsAfterAKillUntilReleased) {
  equip(0, 6, 1);  // gun 6 repeats every 6 frames
  rounds(0, 20);
  rearm();
  ASSERT_EQ(GetItemGunTblPtr(6)->repeat, 6);
  camera();
  press(PAD_SQUARE);
  for (int i = 0; i < 30; ++i) frame();
  auto hold = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      pADiNFO[0].held = PAD_SQUARE;
      pADiNFO[0].pressed = i == 0 ? PAD_SQUARE : 0;
      frame();
    }
  };
  hold(13);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 17) << "frames 0, 6 and 12 of the hold fire";
  D_ARMCTL_SetEnemyDieFlag();
  hold(20);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 17) << "a kill stops the fire while the button stays held";
  neutral();
  frame();
  hold(1);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 16) << "released and held again, it fires";
  neutral();
}

TEST_F(ArmsTest, TheLastBombRefillsFromTheSameBombInTheBagAndThenTheArmsArePutAway) {
  equip(2, 68, 1);
  bag(8, 67, 5);  // another bomb
  bag(9, 68, 1);
  rearm();
  camera();
  // The bombs land on the floor y = 0 of the active world.
  ASSERT_NE(floor_, nullptr);
  RpWorld* saved = getVostWorld_idx(activeWorldIdx);
  setVostWorld_idx(floor_, activeWorldIdx);
  struct Restore {
    RpWorld* saved;
    ~Restore() { setVostWorld_idx(saved, activeWorldIdx); }
  } restore{saved};
  auto throw_one = [&] {
    for (int i = 0; i < 30; ++i) frame();
    press(PAD_CIRCLE);
    for (int i = 0; i < 100 && !D_ARMCTL_IsStable_NOLost(); ++i) frame();
  };
  press(PAD_CIRCLE);
  ASSERT_TRUE(D_ARMCTL_IsEquip(arms(), 2));
  throw_one();
  EXPECT_EQ(St_GetItemId(2), 68);
  EXPECT_EQ(St_GetItemNum(2), 1) << "the stack of bag slot 9 moved in";
  EXPECT_EQ(St_GetItemId(9), ST_NONE);
  EXPECT_EQ(St_GetItemNum(8), 5) << "the other bomb stays";
  EXPECT_TRUE(D_ARMCTL_IsEquip(arms(), 2));
  throw_one();
  EXPECT_EQ(St_GetItemId(2), ST_NONE);
  EXPECT_EQ(D_ARMCTL_IsEquipArms(), 0) << "none left: the arms are put away";
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(slot(2)->kind, ARM_KIND_EMPTY) << "the released slot is rebuilt empty";
}

TEST_F(ArmsTest, TurningTheHeroMovesTheSwordsFocusedArea) {
  run();
  BtlTarget* north = ball(3, kind_of_size(1), 5, 4, RwV3d{10, 0, 8});
  BtlTarget* south = ball(4, kind_of_size(1), 5, 6, RwV3d{10, 0, 12});
  ASSERT_TRUE(north && south);
  press(PAD_TRIANGLE);
  ASSERT_TRUE(D_ARMCTL_IsEquip(arms(), 1));
  ASSERT_TRUE(ready(1, 60));
  EXPECT_TRUE(south->flags & BTLTRG_FOCUS) << "facing +y";
  EXPECT_FALSE(north->flags & BTLTRG_FOCUS);
  hero()->dir = 0;
  D_ARMCTL_ChangeStat();
  EXPECT_TRUE(north->flags & BTLTRG_FOCUS) << "turned to -y";
  EXPECT_FALSE(south->flags & BTLTRG_FOCUS);
  press(PAD_CROSS);
  EXPECT_FALSE(north->flags & BTLTRG_FOCUS) << "put away, nothing stays focused";
}

TEST_F(ArmsTest, NothingIsReadiedWithoutControlAndCrossWaitsForTheSightAndTheShots) {
  camera();
  D_ARMCTL_Passive();
  press(PAD_SQUARE);
  EXPECT_EQ(D_ARMCTL_IsEquipArms(), 0) << "the panel has taken control away";
  D_ARMCTL_Active();
  D_ARMCTL_Passive2();
  press(PAD_SQUARE);
  EXPECT_EQ(D_ARMCTL_IsEquipArms(), 0);
  D_ARMCTL_Active2();
  press(PAD_SQUARE);
  ASSERT_EQ(D_ARMCTL_IsEquip(arms(), 0), 1);
  hold_sight();
  ASSERT_TRUE(ready(0, 60));
  press(PAD_CROSS);
  EXPECT_EQ(D_ARMCTL_IsEquip(arms(), 0), 1) << "not while the sight is still opening";
  open_sight();
  frame();
  press(PAD_SQUARE);
  ASSERT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 5);
  ASSERT_EQ(D_ARMCTL_IsStable_NOLost(), 0) << "the bullet flies";
  press(PAD_CROSS);
  EXPECT_EQ(D_ARMCTL_IsEquip(arms(), 0), 1) << "not while a shot flies";
  for (int i = 0; i < 6; ++i) frame();
  press(PAD_CROSS);
  EXPECT_EQ(D_ARMCTL_IsEquipArms(), 0);
  EXPECT_EQ(aw()->gunSite, nullptr);
}

TEST_F(ArmsTest, ASpreadGunFiresOneProjectilePerSiteAsFarAsRecordsAreFree) {
  equip(0, 3, 1);  // gun 3 fires spread rounds (type 4)
  rounds(0, 6);
  rearm();
  ASSERT_EQ(GetItemGunTblPtr(3)->tamaType, 4);
  camera();
  press(PAD_SQUARE);
  EXPECT_EQ(aw()->siteCount, 5);
  for (int i = 0; i < 30; ++i) frame();
  auto flying = [&] {
    s32 n = 0;
    for (const ArmProjectile& p : aw()->projectiles) n += (p.flags & ARMPRJ_FLYING) ? 1 : 0;
    return n;
  };
  press(PAD_SQUARE);
  EXPECT_EQ(flying(), 5);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 5) << "one round for the five";
  for (const ArmSiteAim& a : aw()->siteAim) EXPECT_NE(a.aim.z, 0.0f) << "every site has its own aim";
  for (int i = 0; i < 8; ++i) frame();
  ASSERT_EQ(flying(), 0);
  // 17 records already fly: three of the five shots find one.
  const RwV3d start{0, 50, 0}, v{0, 0, 0.01f};
  for (s32 i = 0; i < 17; ++i) D_ARMCTL_RegistProjectile(arms(), 0, 2, &start, &v);
  D_ARMCTL_ShotArm(arms(), slot(0));
  EXPECT_EQ(flying(), ARM_PROJECTILES);
  s32 gun = 0;
  for (const ArmProjectile& p : aw()->projectiles) gun += (p.flags & ARMPRJ_GUN) && p.slot == 0 ? 1 : 0;
  EXPECT_EQ(gun, 3);
  D_ARMCTL_InitializeProjectile(arms());
  slot(2)->flags &= ~ARM_BOMB_FLYING;
}

// One sweep into enemies with bodies, by weapon: what is struck and whether the projectile ends.
TEST_F(ArmsTest, ASweepIntoAnEnemyDealsTheWeaponsHitsWithinItsReach) {
  struct Case {
    const char* name;
    s32 slotIndex;
    u16 item;
    f32 ahead;  // the struck enemy's distance from the hero
    bool struck, beside;
  };
  const Case cases[] = {
      {"bullet within reach", 0, 0, 5.0f, true, false},
      {"bullet beyond reach", 0, 0, 10.0f, false, false},
      {"bomb of one target", 2, 81, 5.0f, true, false},  // bomb 4 bursts on nothing
      {"bomb bursting", 2, 68, 5.0f, true, true},        // bomb 3 bursts over both
  };
  run();
  RwV3d hp;
  D_ARMCTL_GetHeroPosition(&hp);
  for (const Case& c : cases) {
    equip(c.slotIndex, c.item, 2);
    D_ARMCTL_ChangeArms_(arms());
    ArmSlot* s = slot(c.slotIndex);
    ASSERT_NE(s->kind, ARM_KIND_EMPTY) << c.name;
    BtlTarget* struck = solid(3, 5, 7, RwV3d{hp.x, 0, hp.z + c.ahead});
    BtlTarget* beside = solid(4, 6, 7, RwV3d{hp.x + 1.8f, 0, hp.z + c.ahead});
    ASSERT_TRUE(struck && beside) << c.name;
    const s32 hp0 = struck->hp;
    const RwV3d start{hp.x, 1.0f, hp.z + c.ahead - 1.5f}, v{0, 0, 1.0f};
    D_ARMCTL_RegistProjectile(arms(), 0, c.slotIndex, &start, &v);
    ArmProjectile& p = aw()->projectiles[0];
    ASSERT_TRUE(p.flags & ARMPRJ_FLYING) << c.name;
    D_ARMCTL_UpdateTransProjectile(arms(), &p);
    EXPECT_FALSE(p.flags & ARMPRJ_FLYING) << c.name << ": the projectile ends at its contact";
    EXPECT_FALSE(s->flags & ARM_BOMB_FLYING) << c.name;
    EXPECT_EQ(!reactions(struck).empty(), c.struck) << c.name;
    EXPECT_EQ(struck->hp < hp0, c.struck) << c.name;
    EXPECT_EQ(!reactions(beside).empty(), c.beside) << c.name;
    EXPECT_FALSE(weak_hit(struck)) << c.name << ": the body, not the marked head";
    D_BTLCTL_ReleaseTarget(struck);
    D_BTLCTL_ReleaseTarget(beside);
  }
  // The bombs changed back: the slot's effects are in stock again as the board began.
  for (int i = 0; i < 60 && stock_count() != stocks0_; ++i) frame();
}

// A shot along a line through two enemies: the nearer is struck, as a weak-point hit only when the
// part it meets there is its marked one.
TEST_F(ArmsTest, AWeakPointHitNeedsTheMarkedPartToBeTheNearestHit) {
  run();
  RwV3d hp;
  D_ARMCTL_GetHeroPosition(&hp);
  const struct {
    const char* name;
    f32 height;     // of the shot
    f32 farLift;    // the far enemy stands this much higher
    bool weak;
  } cases[] = {
      {"the near one's body", 1.0f, 0.0f, false},
      {"the near one's head", 2.5f, -1.5f, true},  // the far one's marked head off the line
      {"the near one's body before the far one's head", 1.0f, -1.5f, false},
      {"the near one's head before the far one's head", 2.5f, 0.0f, true},
  };
  for (const auto& c : cases) {
    BtlTarget* near = solid(3, 5, 7, RwV3d{hp.x, 0, hp.z + 4.0f});
    BtlTarget* far = solid(4, 5, 8, RwV3d{hp.x, c.farLift, hp.z + 5.5f});
    ASSERT_TRUE(near && far) << c.name;
    const s32 whp = near->whp, farHp = far->hp;
    const RwV3d start{hp.x, c.height, hp.z + 2.5f}, v{0, 0, 5.0f};  // through both in one frame
    D_ARMCTL_RegistProjectile(arms(), 0, 0, &start, &v);
    D_ARMCTL_UpdateTransProjectile(arms(), &aw()->projectiles[0]);
    EXPECT_EQ(reactions(near).size(), 1u) << c.name << ": the nearer enemy is struck";
    EXPECT_TRUE(reactions(far).empty()) << c.name;
    EXPECT_EQ(far->hp, farHp) << c.name;
    EXPECT_EQ(weak_hit(near), c.weak) << c.name;
    EXPECT_EQ(near->whp < whp, c.weak) << c.name;
    EXPECT_FALSE(weak_hit(far)) << c.name;
    D_BTLCTL_ReleaseTarget(near);
    D_BTLCTL_ReleaseTarget(far);
  }
}

// What the sight focuses: only an enemy in front, within the gun's reach on the floor, in a battle.
TEST_F(ArmsTest, TheSightFocusesOnlyAnEnemyAheadWithinReachInABattle) {
  const f32 reach = D_ARMCTL_GetArmRange(arms(), slot(0));  // gun 0: 1 + 2n units
  ASSERT_GT(reach, 4.0f);
  const struct {
    const char* name;
    bool battle;
    f32 ahead;  // units ahead of the hero (+z)
    s32 cellY;  // the enemy's cell: 7 in front of the hero's (5, 5) facing +y, 3 behind
    bool focused;
  } cases[] = {
      {"ahead within reach", true, 4.0f, 7, true},
      {"ahead beyond reach", true, reach + 3.0f, 9, false},
      {"behind the hero", true, 4.0f, 3, false},
      {"outside a battle", false, 4.0f, 7, false},
  };
  camera();
  RwV3d hp;
  D_ARMCTL_GetHeroPosition(&hp);
  for (const auto& c : cases) {
    if (!ctl_) up();
    BtlTarget* keep = solid(9, 1, 1, RwV3d{100, 0, 100});  // the battle goes on
    BtlTarget* foe = solid(3, 5, c.cellY, RwV3d{hp.x, 0, hp.z + c.ahead});
    ASSERT_TRUE(keep && foe) << c.name;
    if (c.battle) run();
    D_BTLTRG_InFocus(foe);  // a focus left from before must go when the sight is elsewhere
    press(PAD_SQUARE);
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_FALSE(aw()->flags & ARMCTL_SITE_OPENING) << c.name;
    EXPECT_EQ(bool(foe->flags & BTLTRG_FOCUS), c.focused) << c.name;
    press(PAD_CROSS);
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(D_ARMCTL_IsEquipArms(), 0) << c.name;
    if (c.battle) {
      D_BTLCTL_GetCtlWork()->flags &= ~BTLCTL_RUNNING;
      killProcess(D_BTLCTL_GetCtlWork()->btlWk);
      D_BTLCTL_GetCtlWork()->btlWk = nullptr;
      for (int i = 0; i < 3; ++i) frame();
    }
    D_BTLCTL_ReleaseTarget(foe);
    D_BTLCTL_ReleaseTarget(keep);
  }
}

// The beam gun fires no bullet: a ray at each signal of its effect, whose hit on an enemy's body is
// a direct hit (bit 1 of the request: a weak-point hit) with the gun's knock-back.
TEST_F(ArmsTest, TheBeamFiresARayAtEachSignalOfItsEffectAndItsHitIsDirect) {
  equip(0, 332, 1);  // gun 36, the beam gun
  rounds(0, 6);
  rearm();
  ASSERT_EQ(GetItemGunTblPtr(36)->attackType, 2);
  camera();
  RwV3d hp;
  D_ARMCTL_GetHeroPosition(&hp);
  BtlTarget* keep = solid(9, 1, 1, RwV3d{100, 0, 100});
  BtlTarget* foe = solid(3, 5, 7, RwV3d{hp.x, 0, hp.z + 4.0f});
  ASSERT_TRUE(keep && foe);
  run();
  hero()->ap = 200;
  press(PAD_SQUARE);
  for (int i = 0; i < 30; ++i) frame();
  press(PAD_SQUARE);
  EXPECT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 5);
  for (const ArmProjectile& p : aw()->projectiles) EXPECT_FALSE(p.flags & ARMPRJ_FLYING) << "no bullet: the effect fires";
  void* beam = D_EFFSTK_GetInstance(slot(0)->stock[0]);
  EXPECT_TRUE(reactions(foe).empty());
  const s32 whp = foe->whp;
  ASSERT_TRUE(signal(beam, 0, 3)) << "the beam's instance carries the arms' signal callback";
  frame();
  EXPECT_EQ(reactions(foe).size(), 1u) << "the ray meets the enemy within its first frame";
  EXPECT_TRUE(weak_hit(foe));
  EXPECT_LT(foe->whp, whp);
  EXPECT_TRUE(reactions(keep).empty());
}

// The map's breakable wall, a slab across the view 4 units ahead whose near face the shell meets:
// the wall-breaking shell starts the break-wall sequence and the arms wait for it; once the map's
// wall flag is set, the wall is no longer tested and nothing starts.
TEST_F(ArmsTest, AWallBreakingShellOpensTheBreakableWallOncePerMap) {
  equip(0, 5, 1);  // gun 5 fires bursting shells that break walls
  rounds(0, 6);
  rearm();
  ASSERT_EQ(GetItemGunTblPtr(5)->wallBreak, 1);
  camera();
  RwV3d hp;
  D_ARMCTL_GetHeroPosition(&hp);
  RpClump* wall = em_read_clump(rwwrite::clumpFile(
      emsample::boxClump({hp.x, 1.0f, hp.z + 4.5f}, {6.0f, 4.0f, 0.5f}, {128, 128, 128, 255})));
  ASSERT_NE(wall, nullptr);
  for (const bool broken : {false, true}) {
    if (broken) SetGameFlag(u16(1000 + 62), "test", __LINE__);
    press(PAD_SQUARE);
    aw()->wallClump = wall;
    for (int i = 0; i < 30; ++i) frame();
    press(PAD_SQUARE);
    ASSERT_EQ(D_ARMCTL_GetBulletNum(slot(0)), 5) << broken;
    bool started = false;
    for (int i = 0; i < 60 && !started; ++i) {
      frame();
      started = aw()->flags & ARMCTL_WALLBREAK;
    }
    EXPECT_EQ(started, !broken) << (broken ? "the map's wall is already open" : "the shell opens the wall");
    if (started) {
      // The sequence waits for its pictures, which this board has not: end it, as its last frame would.
      ProcessRecord* seq = searchProcessName("break wall sequence");
      ASSERT_NE(seq, nullptr);
      EXPECT_EQ(aw()->wallBreak, seq);
      EXPECT_EQ(D_ARMCTL_IsStable_NOLost(), 0) << "the arms wait for the wall";
      killProcess(seq);
    }
    for (int i = 0; i < 60 && !D_ARMCTL_IsStable_NOLost(); ++i) frame();
    EXPECT_FALSE(aw()->flags & ARMCTL_WALLBREAK);
    EXPECT_EQ(D_ARMCTL_IsStable_NOLost(), 1);
    press(PAD_CROSS);
    for (int i = 0; i < 3; ++i) frame();
    rounds(0, 6);
  }
  aw()->wallClump = nullptr;
  ClrGameFlag(u16(1000 + 62), "test", __LINE__);
  RpClumpDestroy(wall);
}

}  // namespace
