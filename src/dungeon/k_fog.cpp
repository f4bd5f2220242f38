// Stage fog, the rest maps' refresh and the fog colour fade.
#include "dungeon/k_fog.h"

#include <cstring>

#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "dungeon/pending.h"
#include "engine/core/rwcamera.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

constexpr u32 kCategory = 0x40000;
constexpr u16 kRestMaps[] = {12, 34, 40, 51, 60, 69, 80, 88, 91, 99, 108, 134, 135};


// Fog colour and camera background change together, so geometry that fades into the fog meets a
// background of the same colour.
void setColour(u8 r, u8 g, u8 b, u8 a) {
  vostWorldFogColorR = r;
  vostWorldFogColorG = g;
  vostWorldFogColorB = b;
  vostWorldFogColorA = a;
  setVostCameraABg(r, g, b, a);
}

void eyeDepth(s32 depth) {
  if (ProcessRecord* radar = k_dngGetRadarProc()) H_SetEyeDepthRadarDraw(radar, depth);
}

// The party rests: buddy skills back to their level, bad status gone, the goggles and the armour
// full, HP at its maximum.
void restParty() {
  for (s32 k = 0; k < 2; ++k) {
    const u16 buddy = St_GetBuddy(ST_PC_ID, k);
    if (buddy == ST_NONE) continue;
    // The count is one above the skill level: level 3 gives 4.
    St_SetBuddySkillCount(ST_PC_ID, k, s16(St_GetBuddySkillLv(buddy, 0) + 1));
  }
  St_SetBadStatus(0, 0);
  St_SetBattery(ST_PC_ID, St_GetBatteryMax(ST_PC_ID));
  for (s32 slot = 0; slot < ST_ITEM_SLOTS; ++slot) {
    const u16 id = St_GetItemId(slot);
    if (id == ST_NONE) continue;
    const ItemTblRow* row = GetItemTblPtr(id);
    if (!row || row->kind != ITEM_KIND_ARMOUR) continue;
    u8* rec = St_GetItemData(slot)->raw;
    // Copies the two-byte maximum over the current points inside the raw item record; memcpy does
    // this without relying on alignment.
    std::memcpy(rec + WARE_OFS_POINT, rec + WARE_OFS_MAX, 2);
  }
  St_SetHp(0, St_GetMaxHp(0));
  ReqSe(25);
}

// State 0 fades and 1 ends the process; other values leave it waiting.
struct FogFadeWork {
  s32 state;
  s32 framesLeft;
  u8 target[4];
};

ProcWord fogFade(ProcessRecord* self) {
  auto* w = static_cast<FogFadeWork*>(getProcessData(self));
  if (!w || w->state == 1) return PROC_END;
  if (w->state != 0) return PROC_CONTINUE;
  // The exact target, alpha included, is set one frame after the last step, and the process ends
  // on the call after that. A frame count below 1 comes straight here.
  if (w->framesLeft < 1) {
    setColour(w->target[0], w->target[1], w->target[2], w->target[3]);
    w->state = 1;
    return PROC_CONTINUE;
  }
  const u8 now[3] = {vostWorldFogColorR, vostWorldFogColorG, vostWorldFogColorB};
  u8 next[3];
  // Dividing what remains by the frames left makes up for integer rounding: 0 to 10 over 4 frames
  // gives 2, 4, 7, 10. The signed arithmetic lets a colour fall as well as rise.
  for (s32 i = 0; i < 3; ++i) next[i] = u8(s32(now[i]) + (s32(w->target[i]) - s32(now[i])) / w->framesLeft);
  setColour(next[0], next[1], next[2], 0);
  --w->framesLeft;
  return PROC_CONTINUE;
}

void fogFadeDell(ProcessRecord* self) {
  if (void* w = getProcessData(self)) custom_free(w);
  self->data = nullptr;
}

}  // namespace

// By global map id; negative: no fog settings.
const s8 k_dngStageInfo[DNG_STAGE_MAPS] = {
    -2, 0, 1, 1, 1, 1, 1, 1, 1, 1,  // 0
    1, 1, 1, 1, 1, 1, 2, 2, 2, 2,  // 10
    2, 2, 2, 2, 2, 3, 3, 3, 3, 3,  // 20
    3, 3, 3, 3, 3, 3, 4, 4, 4, 4,  // 30
    4, 4, 5, 5, 5, 5, 5, 5, 5, 5,  // 40
    5, 5, 6, 6, 6, 6, 6, 6, 6, 6,  // 50
    6, 6, 14, 14, 14, 14, 7, 7, 7, 7,  // 60
    7, 8, 8, 8, 8, 8, 8, 8, 8, 8,  // 70
    8, 9, 9, 9, 9, 9, 9, 9, 9, 9,  // 80
    2, 2, 2, 7, 10, 10, 10, 10, 10, 10,  // 90
    10, 11, 11, 11, 11, 11, 11, 11, 11, 11,  // 100
    4, 14, 0, 12, 12, 13, 13, 13, 13, 13,  // 110
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // 120
    13, 13, 13, 13, 14, 13, 13,  // 130
};

// Rows are addressed by number from k_dngStageInfo, so their order matters. Row 15 does not occur
// in that table; k_fogSetStage picks it for rest maps.
const StageFogSet stageFogSet[DNG_STAGE_FOG_SETS] = {
    {30, 20, 10, 0, {27.0f, 27.0f, 27.0f, 27.0f}}, {20, 10, 5, 0, {5.0f, 12.0f, 30.0f, 30.0f}},
    {7, 7, 10, 0, {5.0f, 13.0f, 25.0f, 25.0f}},    {50, 35, 20, 0, {5.0f, 23.0f, 25.0f, 25.0f}},
    {5, 3, 0, 0, {5.0f, 8.0f, 25.0f, 25.0f}},      {19, 19, 35, 0, {5.0f, 23.0f, 30.0f, 30.0f}},
    {128, 128, 128, 0, {5.0f, 15.0f, 25.0f, 25.0f}}, {93, 93, 128, 0, {5.0f, 24.0f, 25.0f, 25.0f}},
    {30, 10, 30, 0, {5.0f, 15.0f, 25.0f, 25.0f}},  {35, 25, 10, 0, {5.0f, 15.0f, 25.0f, 25.0f}},
    {20, 20, 20, 0, {5.0f, 15.0f, 25.0f, 25.0f}},  {70, 35, 20, 0, {5.0f, 15.0f, 25.0f, 25.0f}},
    {70, 0, 0, 0, {33.0f, 33.0f, 33.0f, 33.0f}},   {10, 30, 20, 0, {5.0f, 33.0f, 30.0f, 30.0f}},
    {4, 4, 6, 0, {24.0f, 15.2f, 50.0f, 30.0f}},    {30, 255, 100, 0, {21.0f, 21.0f, 21.0f, 21.0f}},
};

// The four distances are equal, so the fog level makes no difference to this view.
const StageFogSet lostSightFogSet = {0, 0, 0, 0, {1.2f, 1.2f, 1.2f, 1.2f}};

bool k_fogIsRestMap(u16 gmap) {
  for (u16 m : kRestMaps)
    if (m == gmap) return true;
  return false;
}

void k_fogSetStage(u16 gmap, s32 kind) {
  // Exits may name any area up to 255: a map beyond the table has no fog settings.
  if (gmap >= DNG_STAGE_MAPS) return;
  s32 stage = k_dngStageInfo[gmap];
  if (stage < 0) return;
  // The table is consulted first, so a rest map needs a stage of 0 or more there to be reached at
  // all.
  if (k_fogIsRestMap(gmap)) {
    stage = 15;
    restParty();
  }
  const StageFogSet& set = stageFogSet[stage];
  s32 level = k_dngGetFogLevel();
  // The level indexes the four far clips, so a value outside 0-3 is treated as 0.
  if (level < 0 || level > 3) level = 0;
  u8 colour[4] = {0, 0, 0, 0};
  f32 farClip;
  // This status takes precedence over goggles and kind. On a rest map restParty has already
  // cleared it.
  if (St_GetBadStatus(0) & 0x20u) {
    farClip = lostSightFogSet.farClip[level];
    std::memcpy(colour, &lostSightFogSet, 4);
    eyeDepth(0);
  } else {
    // At level 0 the colour stays black, whatever the stage.
    if (level != 0) std::memcpy(colour, &set, 4);
    eyeDepth(level != 0 ? 7 : 0);
    switch (kind) {
      case 3:
        farClip = set.farClip[2];
        eyeDepth(7);
        break;
      case 0:
      case 1:
      case 2:
        // Goggles see as far as fog level 2: in stage 1 at level 1 the far clip is 12 without them
        // and 30 with them.
        if (k_dngGetGoggleProc()) {
          farClip = set.farClip[2];
          eyeDepth(7);
        } else {
          farClip = set.farClip[level];
        }
        break;
      default:  // 4, and any other kind: the fog level's own view
        farClip = set.farClip[level];
        break;
    }
  }
  setColour(colour[0], colour[1], colour[2], colour[3]);
  if (RwCamera* cam = getVostCameraA()) RwCameraSetFarClipPlane(cam, farClip);
}

ProcessRecord* k_fogFadeCreate(ProcessRecord* parent, u32 rgba, s32 frames) {
  auto* w = static_cast<FogFadeWork*>(custom_calloc(1, sizeof(FogFadeWork), kCategory, "k_fog.cpp", __LINE__));
  if (!w) return nullptr;
  w->framesLeft = frames;
  // The lowest byte comes first: 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF and alpha 0.
  for (s32 i = 0; i < 4; ++i) w->target[i] = u8(rgba >> (8 * i));
  ProcessRecord* p = regProcess__(parent, 10, "fog fade", fogFade, fogFadeDell, w);
  if (!p) custom_free(w);
  return p;
}
