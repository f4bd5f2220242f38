// Placeholders for dungeon exploration: each does the least that its callers rely on.
#include "dungeon/pending.h"
#include "scripts/y_effscript.h"

#include <cstdio>

#include "core/d_sysm.h"
#include "core/memory.h"
#include "core/vost.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "core/vosttask.h"
#include "platform/notbuilt.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"

// The dungeon visit ends at once by its first kind of exit: back to the school (7), or, for the entry
// at global map 1, after the player has reached global map 65 (the episode's end, 11). The player
// then stands on no dungeon map.
namespace {

ProcWord buddy_choice_proc(ProcessRecord*) { return PROC_END; }

}  // namespace

ProcessRecord* startH_BuddyChoiceDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_BuddyChoiceDraw");
  return regProcess__(parent, 2113, "H_BadyChoiceDraw", buddy_choice_proc, nullptr, nullptr);
}

// The HUD line textures are not read yet.
void InitBtlBlbTexture() { vostNotBuilt("InitBtlBlbTexture"); }

ProcessRecord* startH_AllMapDispDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_AllMapDispDraw");
  return vostClosedScreen(parent, "H_AllMapDispDraw");
}
// The loading display shows nothing; it sets the flag that holds the mail back while it stands.
ProcessRecord* startH_NowLoad2(ProcessRecord* parent, s32) {
  vostNotBuilt("startH_NowLoad2");
  SetGameFlag(2500, "h_nowload", __LINE__);
  return regProcess__(
      parent, 2113, "h_NowLoad2Blbrd", [](ProcessRecord*) -> ProcWord { return PROC_CONTINUE; },
      [](ProcessRecord*) { ClrGameFlag(2500, "h_nowload", __LINE__); }, nullptr);
}
// The buddy choice is over at once with buddies chosen.
s32 syncH_BuddyChoiceDraw(ProcessRecord*) {
  vostNotBuilt("syncH_BuddyChoiceDraw");
  return 1;
}
s32 ansH_BuddyChoiceDraw(ProcessRecord*) { return 1; }

namespace {
ProcWord madame_proc(ProcessRecord*) { return PROC_END; }
}  // namespace

ProcessRecord* k_createFadeoutMadame(ProcessRecord* parent, s32) {
  vostNotBuilt("k_createFadeoutMadame");
  return regProcess__(parent, 2113, "k_fadeMadame", madame_proc, nullptr, nullptr);
}

ProcessRecord* k_createFadeinMadame(ProcessRecord* parent, s32) {
  vostNotBuilt("k_createFadeinMadame");
  return regProcess__(parent, 2113, "k_fadeMadame", madame_proc, nullptr, nullptr);
}

ProcessRecord* k_createReturnMadame(ProcessRecord* parent) {
  vostNotBuilt("k_createReturnMadame");
  return regProcess__(parent, 2113, "k_returnMadame", madame_proc, nullptr, nullptr);
}

ProcessRecord* k_createEnterMadame(ProcessRecord* parent) {
  vostNotBuilt("k_createEnterMadame");
  return regProcess__(parent, 2113, "k_enterMadame", madame_proc, nullptr, nullptr);
}

ProcessRecord* startH_GetBuddyDraw(ProcessRecord* parent, u16 buddy) {
  vostNotBuilt("startH_GetBuddyDraw");
  const s32 n = buddy & 0xFF;
  if (n >= 1 && n <= 26) SetGameFlag(u16(500 + n), "h_badysel.c", __LINE__);
  return regProcess__(parent, 2113, "H_BadyChoiceDraw", madame_proc, nullptr, nullptr);
}

// Test screens of the debug menu that are not built yet: each closes at once, so the menu comes back.
ProcessRecord* k_initTestProc(ProcessRecord* parent) {
  vostNotBuilt("k_initTestProc");
  return vostClosedScreen(parent, "k_testProc");
}
ProcessRecord* k_createEffectTest(ProcessRecord* parent) {
  vostNotBuilt("k_createEffectTest");
  return vostClosedScreen(parent, "k_effectTest");
}

s32 talven_event_debug_sw;

ProcessRecord* k_createDungeonMain_forBromelCall(ProcessRecord* menu, s32, s32, s32) {
  vostNotBuilt("k_createDungeonMain_forBromelCall");
  ProcessRecord* p = vostClosedScreen(D_SYSM_GetParent(menu), "dungeon main proc");
  D_SYSM_SetRunProc(menu, p);
  return p;
}



// The controllers are found by name, as the dungeon work record will hold them.
ProcessRecord* k_dngGetCameraCtrl() {
  vostNotBuilt("k_dngGetCameraCtrl");
  return searchProcessName("camera controler");
}
ProcessRecord* k_dngGetFrameCtrl() {
  vostNotBuilt("k_dngGetFrameCtrl");
  return searchProcessName("frame controler");
}

namespace {
s32 g_fog_level;
s32 g_radar_depth = -1;
}  // namespace

s32 k_dngGetFogLevel() {
  vostNotBuilt("k_dngGetFogLevel");
  return g_fog_level;
}
void k_dngSetFogLevel(s32 level) {
  vostNotBuilt("k_dngSetFogLevel");
  g_fog_level = level < 0 ? 0 : level > 3 ? 3 : level;
}
ProcessRecord* k_dngGetGoggleProc() {
  vostNotBuilt("k_dngGetGoggleProc");
  return searchProcessName("3d goggle");
}
ProcessRecord* k_dngGetRadarProc() {
  vostNotBuilt("k_dngGetRadarProc");
  return searchProcessName("H_RadarDraw");
}
// The radar draws nothing yet; the depth asked for is kept for whoever looks.
void H_SetEyeDepthRadarDraw(ProcessRecord*, s32 depth) {
  vostNotBuilt("H_SetEyeDepthRadarDraw");
  g_radar_depth = depth;
}
s32 H_lastEyeDepthRadarDraw() { return g_radar_depth; }

namespace {
s32 g_script_shake;
}  // namespace

s32* k_dngScriptShakeWord() {
  vostNotBuilt("k_dngScriptShakeWord");
  return &g_script_shake;
}

namespace {
s32 g_icon_colour[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
}  // namespace

// No jump is possible while the player cannot walk.
s32 k_checkJumpButton() {
  vostNotBuilt("k_checkJumpButton");
  return 0;
}
ProcessRecord* k_dngGetCmdIconProc() {
  vostNotBuilt("k_dngGetCmdIconProc");
  return searchProcessName("H_CmdIconDraw");
}

// ---- parts of a visit not built yet ----

namespace {
ProcWord stays(ProcessRecord*) { return PROC_CONTINUE; }
}  // namespace

ProcessRecord* k_viewFilterCreate(ProcessRecord* parent) {
  vostNotBuilt("k_viewFilterCreate");
  return regProcess__(parent, 10, "view filter", stays, nullptr, nullptr);
}
ProcessRecord* k_radarCursor(ProcessRecord* parent) {
  vostNotBuilt("k_radarCursor");
  return regProcess__(parent, 10, "radar cursor", stays, nullptr, nullptr);
}
s32 k_radarCursorReadEnd(ProcessRecord*) { return 1; }

namespace {
struct FramePlaceholder {
  RwFrame* frame;
  u32 status;
  f32 offset;
};
FramePlaceholder* frame_of(ProcessRecord* p) { return p ? static_cast<FramePlaceholder*>(p->data) : nullptr; }
void frame_dell(ProcessRecord* self) {
  FramePlaceholder* f = frame_of(self);
  if (!f) return;
  if (f->frame) {
    // The camera controller's frame may still hang under it; it is that controller's to destroy.
    while (RwFrame* c = f->frame->child) RwFrameRemoveChild(c);
    RwFrameDestroy(f->frame);
  }
  custom_free(f);
  self->data = nullptr;
}
}  // namespace

ProcessRecord* k_createFrameCtrl_(ProcessRecord* parent, f32 heightOffset) {
  vostNotBuilt("k_createFrameCtrl_");
  auto* f = static_cast<FramePlaceholder*>(custom_calloc(1, sizeof(FramePlaceholder), MEM_CATEGORY_GAME, "k_frame", __LINE__));
  if (!f) return nullptr;
  f->frame = RwFrameCreate();
  f->offset = heightOffset;
  f->status = 0x80000000u;
  ProcessRecord* p = regProcess__(parent, 10, "frame controler", stays, frame_dell, f);
  if (!p) {
    if (f->frame) RwFrameDestroy(f->frame);
    custom_free(f);
  }
  return p;
}
RwFrame* k_frameGetRwFrame(ProcessRecord* frame) {
  FramePlaceholder* f = frame_of(frame);
  return f ? f->frame : nullptr;
}
void k_frameSetHit2D(ProcessRecord*, Hit2DMap*) {}
void k_frameAdjustV3d(ProcessRecord* frame) {
  FramePlaceholder* f = frame_of(frame);
  RwV3d pos{};
  if (!f || !f->frame || !k_hit2d2V3d(&pos, St_GetLocalMapId(0), St_Get2D_X(0), St_Get2D_Y(0))) return;
  pos.y += f->offset;
  RwFrameTranslate(f->frame, &pos, rwCOMBINEREPLACE);
  St_SetPos(0, &pos.x);
}
u32 k_frameGetStatus(ProcessRecord* frame) {
  FramePlaceholder* f = frame_of(frame);
  return f ? f->status : 0;
}
void k_frameSetStatus(ProcessRecord* frame, u32 bits) {
  if (FramePlaceholder* f = frame_of(frame)) f->status |= bits;
}
void k_frameResetStatus(ProcessRecord* frame, u32 bits) {
  if (FramePlaceholder* f = frame_of(frame)) f->status &= ~bits;
}
void k_frameSetLookat(ProcessRecord*, s32 dir) { St_SetDir(0, u16(dir & 3)); }
s32 k_frameRegistCommand(ProcessRecord*, u32, s32) {
  vostNotBuilt("k_frameRegistCommand");
  return 1;
}
s32 k_frameGetMoveStat(ProcessRecord*) { return 10; }
void k_localJumpCheck(ProcessRecord*) {}

ProcessRecord* k_createDungeonPad(ProcessRecord* frame) {
  vostNotBuilt("k_createDungeonPad");
  return regProcess__(frame, 10, "dungeon pad proc", stays, nullptr, nullptr);
}


namespace {
// 0 waiting for the dungeon to be in play, 1 on the way to the end room, 2 done.
ProcWord observer_proc(ProcessRecord* self) {
  DngWk* wk = k_getDngWk();
  auto& state = self->userCount;
  if (state >= 2 || wk->status || !wk->nego || k_negoGetActive(wk->nego) != NEGO_NORMAL) return PROC_CONTINUE;
  if (k_getAreaReadStatus(wk->areaCtl)) return PROC_CONTINUE;
  if (St_GetGlobalMapId(0) == 1 && state == 0) {
    if (k_reqAreaRead_(wk->areaCtl, 65, 0, 3, 3, 1)) state = 1;
    return PROC_CONTINUE;
  }
  k_dngeonSetStatus(DNG_LEAVE_SCHOOL);
  state = 2;
  return PROC_CONTINUE;
}
}  // namespace

ProcessRecord* k_createDungeonEventObserver(ProcessRecord* parent) {
  vostNotBuilt("k_createDungeonEventObserver");
  return regProcess__(parent, 10, "dungeon event observer", observer_proc, nullptr, nullptr);
}
void k_eventRunCurrentScript(ProcessRecord*) {}
void k_recreateRope() { vostNotBuilt("k_recreateRope"); }



ProcessRecord* k_mekakushiBoxCreate(ProcessRecord* parent) {
  vostNotBuilt("k_mekakushiBoxCreate");
  return regProcess__(parent, 10, "mekakushi box", stays, nullptr, nullptr);
}

void createDff(ProcessRecord*) { vostNotBuilt("createDff"); }
s32 k_dngDffAllLoaded(s32) { return 1; }

// ---- the HUD ----
namespace {
constexpr s32 kHudKept = 128;
VostHudCall g_hud[kHudKept];
s32 g_hud_count;
void hud_record(ProcessRecord* p, const char* call, s32 value) {
  if (!p) return;
  if (g_hud_count < kHudKept) {
    VostHudCall& c = g_hud[g_hud_count];
    std::snprintf(c.piece, sizeof c.piece, "%s", p->name);
    std::snprintf(c.call, sizeof c.call, "%s", call);
    c.value = value;
    c.frame = u32(vostGameTickCount);
  }
  if (g_hud_count < 0x7FFFFFFF) ++g_hud_count;
}
ProcessRecord* hud_piece(ProcessRecord* parent, const char* name) {
  return regProcess__(parent, 2113, name, stays, nullptr, nullptr);
}
}  // namespace
s32 vostPendingHudCount() { return g_hud_count; }
const VostHudCall* vostPendingHud(s32 i) { return i >= 0 && i < g_hud_count && i < kHudKept ? &g_hud[i] : nullptr; }
void vostPendingHudReset() { g_hud_count = 0; }

ProcessRecord* startH_RadarDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_RadarDraw");
  return hud_piece(parent, "H_RadarDraw");
}
ProcessRecord* startH_BtlVitalDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_BtlVitalDraw");
  return hud_piece(parent, "H_BtlVitalDraw");
}
ProcessRecord* startH_CmdIconDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_CmdIconDraw");
  return hud_piece(parent, "H_CmdIconDraw");
}
ProcessRecord* startH_TalkBuddyTask(ProcessRecord* parent) {
  vostNotBuilt("startH_TalkBuddyTask");
  return hud_piece(parent, "H_TalkBuddyTask");
}
ProcessRecord* startH_VoiceDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_VoiceDraw");
  return hud_piece(parent, "H_VoiceDraw");
}
void H_SetVisibleRadarDraw(ProcessRecord* p, s32 on) { hud_record(p, "visible", on); }
void SetVisibleH_PcVaital(ProcessRecord* p, s32 on) { hud_record(p, "visible", on); }
void SetVisibleH_CmdIconDraw(ProcessRecord* p, s32 on) { hud_record(p, "visible", on); }
void SetVisibleH_VoiceDraw(ProcessRecord* p, s32 on) { hud_record(p, "visible", on); }
s32 H_DispBuddyDraw(ProcessRecord* p, s32 on) {
  hud_record(p, "visible", on);
  return 1;
}
void H_RadarRead(ProcessRecord* p) { hud_record(p, "read", 0); }

// The icons are not drawn yet; the colour asked for is kept.
void H_ChgColorCmdIconDraw(ProcessRecord* p, s32 icon, s32 colour) {
  vostNotBuilt("H_ChgColorCmdIconDraw");
  if (icon >= 0 && icon < 8) g_icon_colour[icon] = colour;
  hud_record(p, "colour", icon * 10 + colour);
}
s32 H_lastCmdIconColour(s32 icon) { return icon >= 0 && icon < 8 ? g_icon_colour[icon] : -1; }

// ---- what battle asks of the dungeon ----
namespace {
s32 g_trap_fires[20];
ProcWord trap_effect_proc(ProcessRecord*) { return PROC_CONTINUE; }
}  // namespace

#define VOST_TRAP_EFFECT_DEF(nn)                                                              \
  ProcessRecord* k_createTrapEffect##nn(ProcessRecord* parent) {                              \
    vostNotBuilt("k_createTrapEffect" #nn);                                                   \
    return regProcess__(parent, 10, "trap effect" #nn " control", trap_effect_proc, nullptr, nullptr); \
  }                                                                                           \
  s32 k_trapEffect##nn##_sync(ProcessRecord*) { return 2; }                                   \
  s32 k_trapEffect##nn(ProcessRecord*) {                                                      \
    vostNotBuilt("k_trapEffect" #nn);                                                         \
    ++g_trap_fires[1##nn - 100];                                                              \
    return 0;                                                                                 \
  }
VOST_TRAP_EFFECT_DEF(00)
VOST_TRAP_EFFECT_DEF(03)
VOST_TRAP_EFFECT_DEF(04)
VOST_TRAP_EFFECT_DEF(06)
VOST_TRAP_EFFECT_DEF(08)
VOST_TRAP_EFFECT_DEF(09)
VOST_TRAP_EFFECT_DEF(10)
VOST_TRAP_EFFECT_DEF(12)
VOST_TRAP_EFFECT_DEF(13)
VOST_TRAP_EFFECT_DEF(14)
VOST_TRAP_EFFECT_DEF(15)
VOST_TRAP_EFFECT_DEF(16)
VOST_TRAP_EFFECT_DEF(17)
VOST_TRAP_EFFECT_DEF(19)
#undef VOST_TRAP_EFFECT_DEF
#define VOST_CELL_TRAP_DEF(nn)                                                                   \
  ProcessRecord* k_createTrapEffect##nn(ProcessRecord* parent, s32, s32, s32, s32) {             \
    vostNotBuilt("k_createTrapEffect" #nn);                                                      \
    return regProcess__(parent, 10, "trap effect" #nn " control", trap_effect_proc, nullptr, nullptr); \
  }
VOST_CELL_TRAP_DEF(01)
VOST_CELL_TRAP_DEF(02)
VOST_CELL_TRAP_DEF(05)
VOST_CELL_TRAP_DEF(11)
#undef VOST_CELL_TRAP_DEF
void k_trapEffect06_reset(ProcessRecord*) { vostNotBuilt("k_trapEffect06_reset"); }
void k_trapEffect08_reset(ProcessRecord*) { vostNotBuilt("k_trapEffect08_reset"); }
void k_trapEffect09_reset(ProcessRecord*) { vostNotBuilt("k_trapEffect09_reset"); }
s32 vostPendingTrapFires(s32 kind) { return kind >= 0 && kind < 20 ? g_trap_fires[kind] : 0; }
void vostPendingTrapFiresReset() {
  for (s32& n : g_trap_fires) n = 0;
}

ProcessRecord* k_createQuestEffect(ProcessRecord* parent, s32, s32, s32) {
  vostNotBuilt("k_createQuestEffect");
  return regProcess__(parent, 10, "quest effect", trap_effect_proc, nullptr, nullptr);
}
s32 k_questEffectSync(ProcessRecord*) { return 1; }
void k_switchGoggle(s32) { vostNotBuilt("k_switchGoggle"); }
s32 k_frameGetMoveDisableStat(ProcessRecord*) { return 0; }
s32 k_returnBGM = -1;
s32 k_soundSwitch = 1;
// ---- what the dungeon script's words call that is not built yet ----
void k_frameSetPositionLog(ProcessRecord*, u16, u16, u16, u16) {}
void H_PopBtlVitalDraw(ProcessRecord* p, s32 in) { hud_record(p, "pop", in); }
void H_SrideInCmdIconDraw(ProcessRecord* p) { hud_record(p, "slide", 1); }
void H_SrideOutCmdIconDraw(ProcessRecord* p) { hud_record(p, "slide", 0); }
void H_PopVoiceDraw(ProcessRecord* p, s32 in) { hud_record(p, "pop", in); }
void H_PopRadar(ProcessRecord* p, s32 in) { hud_record(p, "pop", in); }
void H_ExecTalkBuddyTask(ProcessRecord* p, s32 talk) {
  vostNotBuilt("H_ExecTalkBuddyTask");
  hud_record(p, "talk", talk);
}
void AddBuddyZoruzuvo() {
  vostNotBuilt("AddBuddyZoruzuvo");
  St_SetBuddy(0x8000, 0, 0x801A);
}
void ClrBuddyZoruzuvo() {
  vostNotBuilt("ClrBuddyZoruzuvo");
  St_SetBuddy(0x8000, 0, 0xFFFF);
}
void k_changeIcon2D(ProcessRecord*) {}
void k_frameGetRelativePos(ProcessRecord*, s32 dir, s32 count, u16* lmap, u16* x, u16* y) {
  u16 l = St_GetLocalMapId(0), cx = St_Get2D_X(0), cy = St_Get2D_Y(0);
  k_hit2dGetRelativePos((St_GetDir(0) + dir) & 3, count, &l, &cx, &cy);
  if (lmap) *lmap = l;
  if (x) *x = cx;
  if (y) *y = cy;
}
Hit2DCell* k_frameGetSideCell_L(ProcessRecord* frame, s32 dir) {
  u16 l = 0, x = 0, y = 0;
  k_frameGetRelativePos(frame, dir, 1, &l, &x, &y);
  return k_hit2dGetHitCell(l, x, y);
}
void H_ChgFlickerCmdIconDraw(ProcessRecord* p, s32 icon, s32 on) { hud_record(p, "flicker", icon * 10 + on); }
